// The marshalling of every catalogue shape.  Each shape names its blocks from
// the entry (remote name, structure size) and the caller's arguments; the
// blocks are the caller's memory and the call's own parameters, in place.
#include "sdk/srdk/config_calls.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace zu::srdk {

namespace {

using vscp::ArgSegment;
using Blocks = std::initializer_list<ArgSegment>;

constexpr std::uint32_t kWord = 4;
constexpr std::uint32_t kPortBytes = 2;

ArgSegment In(const void* data, std::uint32_t length) { return {const_cast<void*>(data), length}; }
ArgSegment Out(void* data, std::uint32_t length) { return {data, length}; }

// count × size as a block length.  A negative count, or one whose block
// would not fit a signed 32-bit length, is refused before anything is sent.
bool BlockLength(std::int32_t count, std::uint32_t size, std::uint32_t* length) {
    if (count < 0) return false;
    std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
    if (bytes > 0x7FFFFFFFu) return false;
    *length = static_cast<std::uint32_t>(bytes);
    return true;
}

CallOutcome Run(DeviceBase& d, const CatalogueEntry& e, Blocks args, Blocks results) {
    return d.Remote().Invoke(e.name, args.begin(), args.size(), results.begin(), results.size());
}

// A call without result blocks answers the recorder's "Return-Code" once a
// status line was read, whatever the body held.
ZuResult SetCall(DeviceBase& d, const CatalogueEntry& e, Blocks args) {
    CallOutcome o = Run(d, e, args, {});
    return o.statusRead ? o.returnCode : o.callCode;
}

// A call with result blocks: the client's failure first, then the recorder's.
ZuResult GetCall(DeviceBase& d, const CatalogueEntry& e, Blocks args, Blocks results) {
    CallOutcome o = Run(d, e, args, results);
    return o.callCode != 0 ? o.callCode : o.returnCode;
}

// An array get whose result blocks are the caller's array and a count.  The
// count is received into a word of the call, so a negative one (a broken
// reply) never reaches the caller; a larger one than the array holds is
// passed on (the array got only the entries it has room for), so that the
// caller can size a second call.
ZuResult CountedGet(DeviceBase& d, const CatalogueEntry& e, Blocks args, void* array, std::uint32_t length,
                    std::int32_t* count) {
    std::int32_t received = *count;
    ZuResult r = GetCall(d, e, args, {Out(array, length), Out(&received, kWord)});
    if (received < 0) return r != 0 ? r : ERR_MCTP_MISMATCH;
    *count = received;
    return r;
}

// The two calls that receive into a buffer of their own and copy to the
// caller only after success.  The buffer starts zeroed, so a reply whose
// array segment is short hands out zeros, never stale memory.  The count
// the recorder returns is cut to the count asked for (the buffer slot held
// no more); a reply without segments leaves the count variable at its mark
// and gives 0 entries; a negative count is a broken reply.  The mark is the
// one negative value a recorder is least likely to send.
constexpr std::int32_t kNoCountReceived = INT32_MIN;

ZuResult BufferedGet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, std::int32_t asked,
                     unsigned char* buffer, void* array, std::int32_t* count) {
    const std::uint32_t bufferBytes = static_cast<std::uint32_t>(asked) * e.size;
    std::memset(buffer, 0, bufferBytes);
    std::int32_t received = kNoCountReceived;
    CallOutcome o = Run(d, e, {In(&index, kWord), In(&asked, kWord)},
                        {Out(buffer, bufferBytes), Out(&received, kWord)});
    if (o.callCode != 0) return o.callCode;
    if (o.returnCode != 0) return o.returnCode;
    std::int32_t entries = 0;
    if (received == kNoCountReceived) {
        entries = 0;
    } else if (received < 0) {
        return ERR_MCTP_MISMATCH;
    } else {
        entries = received < asked ? received : asked;
    }
    std::memcpy(array, buffer, static_cast<std::size_t>(entries) * e.size);
    *count = entries;
    return 0;
}

}  // namespace

ZuResult IndexedArraySet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, const void* array,
                         std::int32_t count) {
    std::uint32_t length = 0;
    if (!BlockLength(count, e.size, &length)) return ERR_INVALID_ARG;
    return SetCall(d, e, {In(&index, kWord), In(array, length), In(&count, kWord)});
}

ZuResult IndexedArrayGet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* array,
                         std::int32_t* count) {
    std::uint32_t length = 0;
    if (!BlockLength(*count, e.size, &length)) return ERR_INVALID_ARG;
    return CountedGet(d, e, {In(&index, kWord), In(count, kWord)}, array, length, count);
}

ZuResult ArraySet(DeviceBase& d, const CatalogueEntry& e, const void* array, std::int32_t count) {
    std::uint32_t length = 0;
    if (!BlockLength(count, e.size, &length)) return ERR_INVALID_ARG;
    return SetCall(d, e, {In(array, length), In(&count, kWord)});
}

ZuResult ArrayGet(DeviceBase& d, const CatalogueEntry& e, void* array, std::int32_t* count) {
    std::uint32_t length = 0;
    if (!BlockLength(*count, e.size, &length)) return ERR_INVALID_ARG;
    return CountedGet(d, e, {In(count, kWord)}, array, length, count);
}

ZuResult RecordSet(DeviceBase& d, const CatalogueEntry& e, const void* record) {
    return SetCall(d, e, {In(record, e.size)});
}

ZuResult RecordGet(DeviceBase& d, const CatalogueEntry& e, void* record) {
    return GetCall(d, e, {}, {Out(record, e.size)});
}

ZuResult IndexedRecordSet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, const void* record) {
    return SetCall(d, e, {In(&index, kWord), In(record, e.size)});
}

ZuResult IndexedRecordGet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* record) {
    return GetCall(d, e, {In(&index, kWord)}, {Out(record, e.size)});
}

ZuResult BoundedCopy(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* array,
                     std::int32_t* count) {
    if (*count < 0) return ERR_INVALID_ARG;
    unsigned char buffer[kStreamEncryptBufferBytes];
    if (static_cast<std::size_t>(e.size) * kMaxBoundedEntries > sizeof buffer) return ERR_INVALID_ARG;
    std::int32_t asked = *count < kMaxBoundedEntries ? *count : kMaxBoundedEntries;
    return BufferedGet(d, e, index, asked, buffer, array, count);
}

ZuResult FixedCount(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* array,
                    std::int32_t* count) {
    unsigned char buffer[kVideoAttrBufferBytes];
    if (static_cast<std::size_t>(e.size) * kMaxBoundedEntries > sizeof buffer) return ERR_INVALID_ARG;
    return BufferedGet(d, e, index, kMaxBoundedEntries, buffer, array, count);
}

ZuResult PortSet(DeviceBase& d, const CatalogueEntry& e, std::uint16_t port) {
    // The port as a 16-bit little-endian value, whatever the host's order.
    unsigned char wire[kPortBytes] = {static_cast<unsigned char>(port & 0xFF), static_cast<unsigned char>(port >> 8)};
    return SetCall(d, e, {In(wire, kPortBytes)});
}

ZuResult PortGet(DeviceBase& d, const CatalogueEntry& e, std::uint16_t* port) {
    return GetCall(d, e, {}, {Out(port, kPortBytes)});
}

ZuResult PairSet(DeviceBase& d, const CatalogueEntry& e, const void* netdev, const void* attributes) {
    return SetCall(d, e, {In(netdev, kNetdevBlockSize), In(attributes, e.size)});
}

ZuResult PairGet(DeviceBase& d, const CatalogueEntry& e, const void* netdev, void* attributes) {
    return GetCall(d, e, {In(netdev, kNetdevBlockSize)}, {Out(attributes, e.size)});
}

ZuResult Add(DeviceBase& d, const CatalogueEntry& e, const void* record, std::int32_t* result) {
    return GetCall(d, e, {In(record, e.size)}, {Out(result, kWord)});
}

ZuResult Delete(DeviceBase& d, const CatalogueEntry& e, std::int32_t value) {
    return SetCall(d, e, {In(&value, kWord)});
}

ZuResult ListGetNoCount(DeviceBase& d, const CatalogueEntry& e, void* array, std::int32_t* count) {
    std::uint32_t length = 0;
    if (!BlockLength(*count, e.size, &length)) return ERR_INVALID_ARG;
    return CountedGet(d, e, {}, array, length, count);
}

ZuResult None(DeviceBase& d, const CatalogueEntry& e) { return SetCall(d, e, {}); }

}  // namespace zu::srdk
