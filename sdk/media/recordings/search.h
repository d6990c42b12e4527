// The record file search of a device: one request on a connection of its
// own, the whole answer read into the device's 1 MiB buffer, the records
// handed out where they lie.  The buffer is made by the first search and
// kept until the device's end: a device that never searches does not hold
// 1 MiB of a 32-bit process's address space (one per open device, 60 KiB
// per stream of a device of 17).
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "ZuDvrNet.h"
#include "platform/sync.h"

namespace zu {

class DeviceBase;

class RecordSearch {
public:
    static constexpr std::size_t kBufferSize = 1048576;
    static constexpr long kWaitSeconds = 30;
    // The whole search, however its answer is cut: the connect, the first
    // wait and one call's bound.
    static constexpr std::uint32_t kBoundMs = 30000 + ZU_CALL_BOUND_MS;

    explicit RecordSearch(DeviceBase& device);
    ~RecordSearch();
    RecordSearch(const RecordSearch&) = delete;
    RecordSearch& operator=(const RecordSearch&) = delete;

    // Asks the device's recorder.  On success result points into the buffer
    // until the next search or the device's end; on any failure result is
    // left as it was.
    std::int32_t Run(std::int32_t selectorA, const std::tm* start, const std::tm* end,
                     std::int32_t selectorB, RecordFileResult* result);

private:
    DeviceBase& device_;
    unsigned char* buffer_ = nullptr;
    // Two searches at once would read into the same buffer.
    plat::CriticalSection lock_;
};

}  // namespace zu
