// The device download: bytes, signals and their order, the answer's limits,
// argument checks, and stops from outside and from inside the callback.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "ZuDvrNet.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

// Checks the download that belongs to the device itself, of which the callback is set on the
// device before the start. Start registers the log and sends the request, and a refusal comes back
// as its return value without any callback. After an accepted start, the blocks reach the log from
// another thread, followed by one final block {-1, -3}, with no separate closing block as download
// tasks have. The tests then stop, restart or silence the download from outside and from inside
// the callback.
const std::string kFile = sim::RecordCatalogue::GeneratedName(2026, 12, 24, 1, 1);

class DeviceDownload : public RecordingsTest {
protected:
    // The catalogue supplies the expected size and name of kFile, so a test can't go on without
    // the entry.
    void SetUp() override {
        RecordingsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(recordings.Catalogue().Find(kFile, &file));
    }
    ZuResult Start(const std::string& name = kFile, int32_t w1 = 0, int32_t w2 = 1, int32_t w3 = 2, int32_t w4 = 3) {
        // Registered before the start, because blocks may arrive as soon as the download has been
        // accepted.
        EXPECT_EQ(0, ZU_DVR_NET_SetFileDataCallBackVMS(device, log.User(), &BlockLog::Callback));
        return ZU_DVR_NET_VodDownloadClipVMS(device, name.c_str(), w1, w2, w3, w4);
    }
    // Every data block announced the file's size, and one final block came last.
    void ExpectDataThenOneEnd() {
        auto calls = log.Calls();
        ASSERT_FALSE(calls.empty());
        // Leaves out the last call, which is the final block. i + 1 < size avoids subtracting from
        // an unsigned value.
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_GT(calls[i].length, 0) << i;
            EXPECT_EQ(static_cast<int32_t>(file.size), calls[i].totalLength) << i;
        }
        EXPECT_EQ(-1, calls.back().length);
        EXPECT_EQ(-3, calls.back().totalLength);
        EXPECT_EQ(1, log.ends.load());
    }

    sim::RecordedFile file;
    // A fixture member, so its address, given to the device as user value, stays valid for the
    // whole test body.
    BlockLog log;
};

TEST_F(DeviceDownload, FileArrivesByteExactThenTheFinalBlock) {
    // Values with distinct bytes and a negative one, so that swapped fields or a wrong byte order
    // would show in the request.
    ASSERT_EQ(0, Start(kFile, 3, 0x01020304, -7, 0x7FFFFFFF));
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(file.size, log.Bytes().size());
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(file.name, file.size), DigestOf(log.Bytes()));
    ExpectDataThenOneEnd();

    const sim::Request q = sim.Requests(7).at(0);
    // 172 is the 20-byte header, six 4-byte numbers and the 128-byte name field, which therefore
    // starts at 44.
    EXPECT_EQ(172u, q.BE32(16));
    EXPECT_EQ(1u, q.BE32(20));
    EXPECT_EQ(0u, q.BE32(24));
    // The four arguments follow in the order they were passed, from offset 28 to 40, big-endian.
    EXPECT_EQ(3u, q.BE32(28));
    EXPECT_EQ(0x01020304u, q.BE32(32));
    EXPECT_EQ(static_cast<std::uint32_t>(-7), q.BE32(36));
    EXPECT_EQ(0x7FFFFFFFu, q.BE32(40));
    EXPECT_EQ(kFile, q.Text(44, 128));
    EXPECT_TRUE(sim.Malformed().empty());
}

TEST_F(DeviceDownload, HeadInPiecesIsReadWhole) {
    sim::DownloadScript script;
    script.headInPieces = true;
    recordings.ScriptDownload(script);
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(file.name, file.size), DigestOf(log.Bytes()));
    ExpectDataThenOneEnd();
}

TEST_F(DeviceDownload, EndsAfterFourEmptyReadsOnceTheRecorderCloses) {
    sim::DownloadScript script;
    // The recorder closes after 300 bytes although the file is larger, and the download must then
    // end by itself.
    script.sendBytes = 300;
    recordings.ScriptDownload(script);
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd(3000));  // the closed connection reads empty at once: no 5 s wait
    EXPECT_EQ(300u, log.Bytes().size());
    ExpectDataThenOneEnd();
    // Stopping a download that has already ended succeeds and must not give a second final block.
    EXPECT_EQ(0, ZU_DVR_NET_StopDownLoadVideoFile(device));
    EXPECT_EQ(1, log.ends.load());
}

TEST_F(DeviceDownload, SilentRecorderEndsTheDownloadAfterTheReadWait) {
    sim::DownloadScript script;
    script.sendBytes = 0;
    // The connection stays open without data, so the read wait has to run out; a closed one would
    // end the download at once.
    script.holdAfter = true;
    recordings.ScriptDownload(script);
    const std::uint32_t start = plat::TickMs();
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd(8000));
    // The lower limit allows 100 ms of clock granularity below the five-second wait.
    EXPECT_GE(plat::TickMs() - start, 4900u);
    EXPECT_EQ(1u, log.Calls().size());
}

TEST_F(DeviceDownload, RefusalsAreReturnedExactlyAndStartNothing) {
    EXPECT_EQ(404, Start("no-such-file.264"));  // the simulator's answer to an unknown name
    sim::DownloadScript script;
    script.refuseWith = -77;
    recordings.ScriptDownload(script);
    // A negative code from the recorder is passed on as it is, too.
    EXPECT_EQ(-77, Start());
    // Leaves time for a stray callback before the log is checked.
    plat::SleepMs(100);
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(DeviceDownload, AnswerLongerThanTheBlockIsAReceiveFailure) {
    sim::DownloadScript script;
    // One byte more than the 500-byte answer block holds.
    script.packSize = 501;
    recordings.ScriptDownload(script);
    EXPECT_EQ(ERR_RECEIVE, Start());
    script.packSize = 500;  // the whole block still holds it
    recordings.ScriptDownload(script);
    // The same device works again after the failed answer, so that failure leaves nothing behind.
    EXPECT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(file.size, log.Bytes().size());
}

// Takes the call's bound: the connect time-out and ZU_CALL_BOUND_MS.
TEST_F(DeviceDownload, TricklingAnswerIsGivenUpAtItsBound) {
    sim::DownloadScript script;
    script.packSize = 500;
    script.headInPieces = true;
    script.pieceGapMs = 150;  // 500 bytes in 75 s, each byte well within the 5 s read wait
    recordings.ScriptDownload(script);
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(ERR_RECEIVE, Start());
    const std::uint32_t took = plat::TickMs() - start;
    // A limit on single reads would never end this answer, so the call has to watch its total
    // time. The expected bound is 10 seconds for the connect plus ZU_CALL_BOUND_MS, with some
    // slack on either side.
    EXPECT_GE(took, 10000u + ZU_CALL_BOUND_MS - 500u);
    EXPECT_LT(took, 10000u + ZU_CALL_BOUND_MS + 6000u);
}

TEST_F(DeviceDownload, ArgumentChecksSendNothing) {
    // The name field has 128 bytes including the terminator, so 127 characters is the longest name
    // and 128 is one too many.
    const std::string name127(127, 'n'), name128(128, 'n');
    struct Case {
        const char* name;
        int32_t w1, w2, w4;
    } cases[] = {{kFile.c_str(), 4, 0, 0},  {kFile.c_str(), -1, 0, 0}, {kFile.c_str(), 0, -1, 0},
                 {kFile.c_str(), 0, 0, -1}, {"", 0, 0, 0},             {nullptr, 0, 0, 0},
                 {name128.c_str(), 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_VodDownloadClipVMS(device, c.name, c.w1, c.w2, -5, c.w4));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_VodDownloadClipVMS(nullptr, kFile.c_str(), 0, 0, 0, 0));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SetFileDataCallBackVMS(nullptr, 0, &BlockLog::Callback));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_StopDownLoadVideoFile(nullptr));
    EXPECT_TRUE(sim.Requests(7).empty());
    // The longest name that fits goes out whole, with its terminator.
    EXPECT_EQ(404, ZU_DVR_NET_VodDownloadClipVMS(device, name127.c_str(), 0, 0, 0, 0));
    ASSERT_EQ(1u, sim.Requests(7).size());
    // The answer 404 shows that the request passed the local checks and was refused by the
    // recorder for its unknown name.
    EXPECT_EQ(name127, sim.Requests(7)[0].Text(44, 128));
}

TEST_F(DeviceDownload, ThrowingCallbackDoesNotEndTheDownload) {
    // The exception must be caught around the callback, or it would leave the download's thread
    // and end the process.
    log.hook = [](DownloadBlock*) { throw std::runtime_error("application error"); };
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(file.name, file.size), DigestOf(log.Bytes()));
    ExpectDataThenOneEnd();
}

TEST_F(DeviceDownload, StopEndsARunningDownloadWithTheFinalBlock) {
    sim::DownloadScript script;
    // Slow enough that the stop meets a download in progress.
    script.bytesPerSecond = 20000;
    recordings.ScriptDownload(script);
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(WaitUntil([&] { return !log.Bytes().empty(); }));
    EXPECT_EQ(0, ZU_DVR_NET_StopDownLoadVideoFile(device));
    EXPECT_EQ(1, log.ends.load());  // given on the thread before the stop returned
    const std::size_t calls = log.Calls().size();
    plat::SleepMs(200);
    EXPECT_EQ(calls, log.Calls().size());
    // Confirms that the download was cut off and had not simply finished.
    EXPECT_LT(log.Bytes().size(), file.size);
    // The device is free for the next download at once.
    log.ends = 0;
    EXPECT_EQ(0, ZU_DVR_NET_VodDownloadClipVMS(device, kFile.c_str(), 0, 0, 0, 0));
    EXPECT_EQ(0, ZU_DVR_NET_StopDownLoadVideoFile(device));
}

TEST_F(DeviceDownload, StopFromInsideTheCallbackDoesNotWaitForItself) {
    std::atomic<int> stops{0};
    log.hook = [&](DownloadBlock* b) {
        // The counter limits the stop to the first data block. The call runs on the download's own
        // thread, which can't join itself, so it may only ask for the end.
        if (b->length > 0 && stops++ == 0) {
            EXPECT_EQ(0, ZU_DVR_NET_StopDownLoadVideoFile(device));
        }
    };
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd());
    auto calls = log.Calls();
    ASSERT_EQ(2u, calls.size());  // the block that stopped it, then the final one
    EXPECT_EQ(-1, calls[1].length);
    EXPECT_EQ(0, ZU_DVR_NET_StopDownLoadVideoFile(device));  // joins the ended thread
}

// The hook starts a second file from the first one's data callback. The running thread drops the
// rest of the first file and carries on with the new one, without a final block in between.
TEST_F(DeviceDownload, NewDownloadFromInsideTheCallbackGoesOnWithTheSameThread) {
    const std::string second = sim::RecordCatalogue::GeneratedName(2026, 12, 24, 2, 2);
    sim::RecordedFile other;
    ASSERT_TRUE(recordings.Catalogue().Find(second, &other));
    std::atomic<int> starts{0};
    log.hook = [&](DownloadBlock* b) {
        // Starts the second file once; without the counter, its own blocks would start it over and
        // over.
        if (b->length > 0 && starts++ == 0) {
            EXPECT_EQ(0, ZU_DVR_NET_VodDownloadClipVMS(device, second.c_str(), 0, 0, 0, 0));
        }
    };
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(log.WaitForEnd());
    auto calls = log.Calls();
    const std::vector<unsigned char> bytes = log.Bytes();
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(calls[0].length));
    // After the first block, the second file whole.
    std::vector<unsigned char> rest(bytes.begin() + calls[0].length, bytes.end());
    EXPECT_EQ(other.size, rest.size());
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(other.name, other.size), DigestOf(rest));
    // One final block for both downloads: the replaced one gets none.
    EXPECT_EQ(1, log.ends.load());
}

TEST_F(DeviceDownload, NullCallbackStopsDelivery) {
    sim::DownloadScript script;
    script.bytesPerSecond = 50000;
    recordings.ScriptDownload(script);
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(WaitUntil([&] { return !log.Bytes().empty(); }));
    EXPECT_EQ(0, ZU_DVR_NET_SetFileDataCallBackVMS(device, 0, nullptr));
    // Counted after the callback was removed, but a block already being delivered may still be
    // added, hence the allowance of one.
    const std::size_t calls = log.Calls().size();
    EXPECT_EQ(0, ZU_DVR_NET_StopDownLoadVideoFile(device));
    EXPECT_LE(log.Calls().size(), calls + 1);  // at most the block in progress
    // With no callback set, the stop has nobody to give the final block to.
    EXPECT_EQ(0, log.ends.load());
}

}  // namespace
