/**
 * @file ZuDvrNetCatalogue.h
 * @brief The argument lists of the settings catalogue as types.
 *
 * For C (C89 and later) and C++ callers that reach the ZU_SRDK_ settings
 * functions through the catalogue (ZuDvrNetCatalogue.def) rather than by
 * name: each row's shape names one function type below, ZuSrdk<shape>Fn,
 * so a row's address can be kept untyped and called through its shape's
 * type.  Converting each row's function to its shape's type without a cast
 * (an assignment in C, a static_cast in C++) has the compiler check the
 * catalogue against the declarations of ZuDvrNet.h:
 *
 * @code
 *     #define ZU_SRDK_ENTRY(name, shape, size) \
 *         { #name, reinterpret_cast<void (*)()>(static_cast<ZuSrdk##shape##Fn>(&name)), size },
 *     #include <ZuDvrNetCatalogue.def>
 *     #undef ZU_SRDK_ENTRY
 *
 *     reinterpret_cast<ZuSrdkRecordGetFn>(row.fn)(device, record);
 * @endcode
 *
 * The remote configuration group of ZuDvrNet.h (@ref srdk) describes
 * what each shape sends and receives.
 */
#ifndef ZUDVRNETCATALOGUE_H
#define ZUDVRNETCATALOGUE_H

#include "ZuDvrNet.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The network-device block of the pair shapes, in bytes (a NUL-terminated
 *  device name). */
#define ZU_SRDK_NETDEV_BLOCK_SIZE 64
/** The entries a BoundedCopy get asks for at most and a FixedCount get
 *  always asks for (its array must hold this many). */
#define ZU_SRDK_MAX_BOUNDED_ENTRIES 16

/* ---- one type per shape: the arguments after the device handle ---------- */
/** IndexedArraySet: index, array of n entries. */
typedef ZuResult (ZU_STDCALL* ZuSrdkIndexedArraySetFn)(DeviceHandle device, int32_t index, const void* array,
                                                       int32_t n);
/** IndexedArrayGet: index, array, count (room in, entries out). */
typedef ZuResult (ZU_STDCALL* ZuSrdkIndexedArrayGetFn)(DeviceHandle device, int32_t index, void* array,
                                                       int32_t* count);
/** ArraySet: array of n entries. */
typedef ZuResult (ZU_STDCALL* ZuSrdkArraySetFn)(DeviceHandle device, const void* array, int32_t n);
/** ArrayGet: array, count (room in, entries out). */
typedef ZuResult (ZU_STDCALL* ZuSrdkArrayGetFn)(DeviceHandle device, void* array, int32_t* count);
/** RecordSet: one record. */
typedef ZuResult (ZU_STDCALL* ZuSrdkRecordSetFn)(DeviceHandle device, const void* record);
/** RecordGet: one record (written). */
typedef ZuResult (ZU_STDCALL* ZuSrdkRecordGetFn)(DeviceHandle device, void* record);
/** IndexedRecordSet: index, one record. */
typedef ZuResult (ZU_STDCALL* ZuSrdkIndexedRecordSetFn)(DeviceHandle device, int32_t index, const void* record);
/** IndexedRecordGet: index, one record (written). */
typedef ZuResult (ZU_STDCALL* ZuSrdkIndexedRecordGetFn)(DeviceHandle device, int32_t index, void* record);
/** PortSet: a 16-bit port by value. */
typedef ZuResult (ZU_STDCALL* ZuSrdkPortSetFn)(DeviceHandle device, uint16_t port);
/** PortGet: a 16-bit port (written). */
typedef ZuResult (ZU_STDCALL* ZuSrdkPortGetFn)(DeviceHandle device, uint16_t* port);
/** PairSet: netdev block, one record. */
typedef ZuResult (ZU_STDCALL* ZuSrdkPairSetFn)(DeviceHandle device, const void* netdev, const void* record);
/** PairGet: netdev block, one record (written). */
typedef ZuResult (ZU_STDCALL* ZuSrdkPairGetFn)(DeviceHandle device, const void* netdev, void* record);
/** Add: one record, the new entry's id (written). */
typedef ZuResult (ZU_STDCALL* ZuSrdkAddFn)(DeviceHandle device, const void* record, int32_t* result);
/** Delete: a 32-bit value by value. */
typedef ZuResult (ZU_STDCALL* ZuSrdkDeleteFn)(DeviceHandle device, int32_t value);
/** None: nothing after the handle. */
typedef ZuResult (ZU_STDCALL* ZuSrdkNoneFn)(DeviceHandle device);
/* Shapes that differ from another only in what travels, not in their
 * arguments. */
/** BoundedCopy: as IndexedArrayGet, at most 16 entries asked for. */
typedef ZuSrdkIndexedArrayGetFn ZuSrdkBoundedCopyFn;
/** FixedCount: as IndexedArrayGet, always 16 entries asked for. */
typedef ZuSrdkIndexedArrayGetFn ZuSrdkFixedCountFn;
/** ListGetNoCount: as ArrayGet, nothing sent. */
typedef ZuSrdkArrayGetFn ZuSrdkListGetNoCountFn;

#ifdef __cplusplus
}
#endif

#endif /* ZUDVRNETCATALOGUE_H */
