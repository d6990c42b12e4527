// Picture streams (slots 38 and 39): the request, records in order with
// their bytes, heads that are no record, records too long for the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "ZuDvrNet.h"
#include "sdk/device/device_base.h"
#include "sdk/media/recordings/picture_stream.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

// Collects what the picture callback receives. The lock is needed because the test polls the list
// while the library may be adding to it.
struct PictureLog {
    struct Call {
        DeviceHandle device;
        std::int32_t length, kind, channel;
        ZuUserWord user;
        std::vector<unsigned char> bytes;
    };
    std::mutex lock;
    std::vector<Call> calls;

    static void ZU_STDCALL Callback(DeviceHandle device, unsigned char* data, int32_t length, int32_t kind,
                                    ZuUserWord user, int32_t channel) {
        auto* self = reinterpret_cast<PictureLog*>(user);
        std::lock_guard<std::mutex> g(self->lock);
        std::vector<unsigned char> bytes;
        // The bytes are copied during the call, so the log does not depend on the library's buffer
        // once the callback has returned.
        if (data && length > 0) bytes.assign(data, data + length);
        self->calls.push_back({device, length, kind, channel, user, std::move(bytes)});
    }
    // Returns a copy made under the lock, so a test can walk through it while further calls
    // arrive.
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
};

// The recorder's picture number n of a channel.
std::vector<unsigned char> Picture(int channel, std::uint32_t n, std::uint32_t length) {
    std::vector<unsigned char> v(length);
    sim::RecordCatalogue::Fill(sim::RecordingService::PictureSeed(channel, n), 0, v.data(), v.size());
    return v;
}

class PictureStream : public RecordingsTest {
protected:
    // The picture calls are made on the device class directly, so the handle is cast back to the
    // object it points to.
    zu::DeviceBase& Device() { return *static_cast<zu::DeviceBase*>(device); }
    // Stores the callback in the channel's word 0 before starting, so that it is in place when the
    // first record arrives. The log's address goes along as the user word.
    ZuResult Start(int channel, PictureLog& log, std::int32_t mode = 0x0A0B) {
        EXPECT_EQ(0, Device().SetChannelWord(channel, 0, reinterpret_cast<std::uintptr_t>(&PictureLog::Callback)));
        return Device().StartPictureStream(channel, mode, reinterpret_cast<ZuUserWord>(&log));
    }
};

TEST_F(PictureStream, RecordsArriveInOrderWithTheirBytes) {
    sim::PictureScript script;
    // The lengths mix small and large records; 102400 is the largest length these tests expect to
    // be delivered, one byte below the 102401 that is skipped in the next test.
    script.records = {1000, 5000, 8, 102400};
    script.headInPieces = true;
    recordings.ScriptPicture(script);
    PictureLog log;
    ASSERT_EQ(0, Start(6, log));
    ASSERT_TRUE(WaitUntil([&] { return log.Calls().size() == 4; }));
    const std::int32_t lengths[] = {1000, 5000, 8, 102400};
    auto calls = log.Calls();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lengths[i], calls[i].length);
        EXPECT_TRUE(calls[i].bytes == Picture(6, static_cast<std::uint32_t>(i), lengths[i])) << i;
        EXPECT_EQ(device, calls[i].device);
        EXPECT_EQ(1, calls[i].kind);
        EXPECT_EQ(6, calls[i].channel);
        EXPECT_EQ(reinterpret_cast<ZuUserWord>(&log), calls[i].user);
    }
    const sim::Request q = sim.Requests(35).at(0);
    EXPECT_EQ(20u, q.BE32(16));
    EXPECT_EQ(0x0A0Bu, q.LE32(20));
    EXPECT_EQ(6u, q.LE32(24));
    ZuSystemTime now{};
    plat::UtcTime(&now);
    // The year is the UTC one, low byte first: 2026 is 0x07EA, so byte 28 would be 0xEA and byte
    // 29 would be 0x07.
    EXPECT_EQ(now.wYear, q.raw[28] | (q.raw[29] << 8));
    EXPECT_EQ(28u, q.LE32(44));
    EXPECT_TRUE(sim.Malformed().empty());
}

TEST_F(PictureStream, WrongHeadsAndOverlongRecordsAreSkippedWhole) {
    sim::PictureScript script;
    script.garbageFirst = true;
    script.records = {300, 102401, 2000};  // the middle one rounds up past the buffer
    recordings.ScriptPicture(script);
    PictureLog log;
    ASSERT_EQ(0, Start(1, log));
    ASSERT_TRUE(WaitUntil([&] { return log.Calls().size() == 2; }));
    // Gives a call that should not happen time to show up before the count is checked again.
    plat::SleepMs(100);
    auto calls = log.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(300, calls[0].length);
    EXPECT_EQ(2000, calls[1].length);
    EXPECT_TRUE(calls[0].bytes == Picture(1, 0, 300));
    // The skipped record was picture number 1 and still counts, so the last one carries the bytes
    // of number 2.
    EXPECT_TRUE(calls[1].bytes == Picture(1, 2, 2000));  // read from where the skipped one ended
}

// Unlike the live stream, a refusal code of the recorder, here 3, is not handed on: refusal,
// closed connection and stopped recorder all give -1. Bad channel numbers have an error of their
// own.
TEST_F(PictureStream, RefusedOrFailedRequestsAreMinusOne) {
    PictureLog log;
    sim::PictureScript script;
    script.refuseWith = 3;
    recordings.ScriptPicture(script);
    EXPECT_EQ(-1, Start(2, log));
    // The refusal is taken back so that the closed connection is the only cause of the next
    // failure.
    script.refuseWith = 0;
    script.closeAtOnce = true;
    recordings.ScriptPicture(script);
    EXPECT_EQ(-1, Start(2, log));
    EXPECT_EQ(ERR_INVALID_ARG, Device().StartPictureStream(16, 0, 0));
    EXPECT_EQ(ERR_INVALID_ARG, Device().SetChannelWord(-1, 0, 0));
    sim.Stop();
    EXPECT_EQ(-1, Start(2, log));
    EXPECT_TRUE(log.Calls().empty());
}

}  // namespace
