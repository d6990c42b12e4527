// An opened simulated recorder that serves recorded files, and the time
// records the recording exports take.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ctime>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "sim/recordings/recording_service.h"
#include "support/recorder_fixture.h"

namespace test {

inline std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2026 becomes 126 and month 12 becomes
    // 11. The weekday, day of the year and daylight saving flag stay 0 and are not worked out.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

inline ZuSystemTime SysTime(int year, int month, int day, int hour, int minute, int second) {
    ZuSystemTime t{};
    // Unlike in Tm, year and month go in as they are.
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return t;
}

inline std::uint64_t DigestOf(const std::vector<unsigned char>& bytes) {
    sim::Digest d;
    d.Add(bytes.data(), bytes.size());
    return d.Value();
}

// A recorded file of the catalogue by hand.
inline sim::RecordedFile File(const std::string& name, int channel, std::uint32_t size, int hour = 10) {
    sim::RecordedFile f;
    f.name = name;
    f.year = 2026;
    f.month = 12;
    f.day = 24;
    f.channel = channel;
    // Covers one whole hour, 10:00:00 to 10:59:59 by default, so files with different hours do not
    // overlap.
    f.start = sim::Clock{static_cast<std::uint8_t>(hour), 0, 0};
    f.end = sim::Clock{static_cast<std::uint8_t>(hour), 59, 59};
    f.size = size;
    return f;
}

// What a file-data callback received: the bytes of the data blocks and
// every call in order.
struct BlockLog {
    struct Call {
        std::int32_t length, totalLength;
        // Only whether the pointer was null is kept; the data itself is copied into bytes.
        bool nullData;
    };
    // Guards bytes and calls. The counters are atomic, and hook has no guard, so set it before the
    // callbacks begin.
    std::mutex lock;
    std::vector<unsigned char> bytes;
    std::vector<Call> calls;
    std::atomic<int> ends{0};
    std::atomic<int> callsAfterEnd{0};
    // Runs first in every call (to throw, stop, or take time).
    std::function<void(DownloadBlock*)> hook;

    static void ZU_STDCALL Callback(ZuUserWord user, DownloadBlock* block) {
        // User() supplies this address, so the log must outlive the download.
        auto* self = reinterpret_cast<BlockLog*>(user);
        {
            std::lock_guard<std::mutex> g(self->lock);
            // Tested before this call raises ends, so the first end does not count itself, but a
            // second end does.
            if (self->ends.load() > 0) ++self->callsAfterEnd;
            self->calls.push_back({block->length, block->totalLength, block->data == nullptr});
            if (block->length > 0) self->bytes.insert(self->bytes.end(), block->data, block->data + block->length);
        }
        // Raised after the call is stored, so whoever sees the end also finds it in Calls().
        if (block->length == -1) ++self->ends;
        // Runs outside the lock, so the hook may use Calls() or Bytes() without a deadlock, and if
        // it throws, the call is already recorded.
        if (self->hook) self->hook(block);
    }
    ZuUserWord User() { return reinterpret_cast<ZuUserWord>(this); }
    bool WaitForEnd(std::uint32_t ms = 10000) const {
        // The hook of the ending call may still be running when this returns.
        return WaitUntil([&] { return ends.load() > 0; }, ms);
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
    std::vector<unsigned char> Bytes() {
        std::lock_guard<std::mutex> g(lock);
        return bytes;
    }
};

class RecordingsTest : public RecorderTest {
protected:
    void SetUp() override {
        // Attached before the base class starts the simulator.
        recordings.Attach(sim);
        RecorderTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure must
        // be checked before opening.
        if (HasFatalFailure()) return;
        OpenDevice();
    }

    sim::RecordingService recordings;
};

}  // namespace test
