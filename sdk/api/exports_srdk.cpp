// The remote-configuration exports, one per catalogue entry: each checks the
// pointers its shape needs and hands the call to its shape's marshalling.
#include "sdk/api/export_frame.h"
#include "sdk/srdk/catalogue.h"
#include "sdk/srdk/config_calls.h"

using namespace zu;
using namespace zu::api;
using zu::srdk::Entry;
using zu::srdk::Fn;

// Builds the callable that ForwardRemote runs: with shape PortSet it calls zu::srdk::PortSet(d,
// Entry(Fn::name), port). The name serves both as the exported function and as the Fn enumerator,
// so the two must match. The lambda captures the export's parameters by reference and must
// therefore run before the export returns. At least one extra argument is needed, or a stray comma
// would remain.
#define ZU_CALL(name, shape, ...) \
    [&](DeviceBase& d) { return zu::srdk::shape(d, Entry(Fn::name), __VA_ARGS__); }

// The caller's array is const because it is input. Only the pointer is tested here, so the index
// and any count, negative ones included, go on to the shape's function.
#define ZU_SRDK_IndexedArraySet(name)                                                                   \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t index, const void* array, int32_t count) { \
        return ForwardRemote(device, array != nullptr, ZU_CALL(name, IndexedArraySet, index, array, count));     \
    }
// The count is a pointer in the reading shapes, and both pointers must be given. The value it
// points to is not looked at here.
#define ZU_SRDK_IndexedArrayGet(name)                                                                    \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t index, void* array, int32_t* count) {     \
        return ForwardRemote(device, array && count, ZU_CALL(name, IndexedArrayGet, index, array, count));        \
    }
#define ZU_SRDK_ArraySet(name)                                                          \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, const void* array, int32_t count) { \
        return ForwardRemote(device, array != nullptr, ZU_CALL(name, ArraySet, array, count));      \
    }
#define ZU_SRDK_ArrayGet(name)                                                        \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, void* array, int32_t* count) { \
        return ForwardRemote(device, array && count, ZU_CALL(name, ArrayGet, array, count));    \
    }
// The record is untyped and comes without a size, so the pointer is all that can be tested here.
// The caller must pass the structure that belongs to this entry.
#define ZU_SRDK_RecordSet(name)                                                   \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, const void* record) {     \
        return ForwardRemote(device, record != nullptr, ZU_CALL(name, RecordSet, record)); \
    }
#define ZU_SRDK_RecordGet(name)                                                   \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, void* record) {           \
        return ForwardRemote(device, record != nullptr, ZU_CALL(name, RecordGet, record)); \
    }
// As with RecordSet, but the index travels along untested, so its range is a matter for the
// shape's function.
#define ZU_SRDK_IndexedRecordSet(name)                                                          \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t index, const void* record) {    \
        return ForwardRemote(device, record != nullptr, ZU_CALL(name, IndexedRecordSet, index, record)); \
    }
#define ZU_SRDK_IndexedRecordGet(name)                                                          \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t index, void* record) {          \
        return ForwardRemote(device, record != nullptr, ZU_CALL(name, IndexedRecordGet, index, record)); \
    }
// Here the count is also input: its value on entry must not be negative, so 0 passes and -1 is
// refused. The order of the tests matters, since count must be known to be non-null before it is
// read.
#define ZU_SRDK_BoundedCopy(name)                                                                     \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t index, void* array, int32_t* count) {  \
        return ForwardRemote(device, array && count && *count >= 0,                                           \
                       ZU_CALL(name, BoundedCopy, index, array, count));                                \
    }
// The signature equals that of BoundedCopy, but the value in count on entry is not tested, so a
// caller may leave it at anything.
#define ZU_SRDK_FixedCount(name)                                                                     \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t index, void* array, int32_t* count) { \
        return ForwardRemote(device, array && count, ZU_CALL(name, FixedCount, index, array, count));        \
    }
// The port comes by value in 16 bits, so there is no pointer to test and no number outside 0 to
// 65535 can arrive.
#define ZU_SRDK_PortSet(name)                                                \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, uint16_t port) {     \
        return ForwardRemote(device, true, ZU_CALL(name, PortSet, port));           \
    }
#define ZU_SRDK_PortGet(name)                                                 \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, uint16_t* port) {     \
        return ForwardRemote(device, port != nullptr, ZU_CALL(name, PortGet, port)); \
    }
#define ZU_SRDK_PairSet(name)                                                                             \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, const void* netdev, const void* attributes) {     \
        return ForwardRemote(device, netdev && attributes, ZU_CALL(name, PairSet, netdev, attributes));           \
    }
// netdev is const and so input even in the reading direction, while attributes is writable. Both
// are required.
#define ZU_SRDK_PairGet(name)                                                                       \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, const void* netdev, void* attributes) {     \
        return ForwardRemote(device, netdev && attributes, ZU_CALL(name, PairGet, netdev, attributes));     \
    }
// The result pointer is a second output beside the returned ZuResult, and a call without it is
// refused.
#define ZU_SRDK_Add(name)                                                                     \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, const void* record, int32_t* result) { \
        return ForwardRemote(device, record && result, ZU_CALL(name, Add, record, result));           \
    }
#define ZU_SRDK_Delete(name)                                               \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, int32_t value) {   \
        return ForwardRemote(device, true, ZU_CALL(name, Delete, value));         \
    }
// Takes the same parameters and makes the same tests as ArrayGet. It is a macro of its own because
// the shape's name selects the function in zu::srdk.
#define ZU_SRDK_ListGetNoCount(name)                                                  \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device, void* array, int32_t* count) {  \
        return ForwardRemote(device, array && count, ZU_CALL(name, ListGetNoCount, array, count)); \
    }
// Writes its lambda out, since ZU_CALL would leave a comma with nothing after it.
#define ZU_SRDK_None(name)                                                                  \
    ZU_API ZuResult ZU_STDCALL name(DeviceHandle device) {                                  \
        return ForwardRemote(device, true, [&](DeviceBase& d) { return zu::srdk::None(d, Entry(Fn::name)); }); \
    }

extern "C" {
// Each catalogue line becomes one exported function: the shape is pasted onto the prefix, so an
// entry of shape PortGet expands to ZU_SRDK_PortGet(name). The size is not used in this expansion.
// A new shape in the catalogue needs a macro above and a function of the same name in zu::srdk, or
// the build fails.
#define ZU_SRDK_ENTRY(name, shape, size) ZU_SRDK_##shape(name)
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
}  // extern "C"
