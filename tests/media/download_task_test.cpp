// Download tasks: several at once, the order of their signals, failures
// before the data, and ends from outside and from inside their callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

// Checks download tasks, which run apart from the device's own download and report through a
// BlockLog callback. A test scripts the simulated recorder, starts a task with Begin, waits for
// the final block and compares the received bytes with the catalogue's digest. A task that got as
// far as data gives its blocks, then a closing block and a final one; one that fails earlier gives
// just the final one. The BlockLog must outlive its task, so the tests end the task with
// ZU_DVR_NET_EndDownloadTask before the log goes away.
class DownloadTasks : public RecordingsTest {
protected:
    void* Begin(const std::string& name, BlockLog& log) {
        return ZU_DVR_NET_BeginDownloadTask(device, name.c_str(), 0, 1, 2, 3, &BlockLog::Callback, log.User());
    }
};

// {data...}, {0, 0, null}, {-1, -3, null}: nothing else, in that order.
void ExpectTaskOrder(BlockLog& log, std::int32_t announced) {
    auto calls = log.Calls();
    // Must be fatal: with fewer than two calls, the indexes below would wrap around and read
    // outside the vector.
    ASSERT_GE(calls.size(), 2u);
    const auto& end = calls[calls.size() - 1];
    const auto& closed = calls[calls.size() - 2];
    EXPECT_EQ(-1, end.length);
    EXPECT_EQ(-3, end.totalLength);
    EXPECT_TRUE(end.nullData);
    EXPECT_EQ(0, closed.length);
    EXPECT_EQ(0, closed.totalLength);
    EXPECT_TRUE(closed.nullData);
    // Written as i + 2 < size because size - 2 is unsigned. The last two calls are the end
    // signals, and every one before them must be a data block of 1 to 10240 bytes that announces
    // the same total.
    for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
        EXPECT_GT(calls[i].length, 0);
        EXPECT_LE(calls[i].length, 10240);
        EXPECT_EQ(announced, calls[i].totalLength);
    }
    EXPECT_EQ(0, log.callsAfterEnd.load());
}

TEST_F(DownloadTasks, SeveralTasksAtOnceOnOneDeviceEachGetTheirFile) {
    constexpr int kTasks = 4;
    sim::DownloadScript slow;
    slow.bytesPerSecond = 200000;  // so that the tasks overlap
    recordings.ScriptDownload(slow);
    std::vector<sim::RecordedFile> files(kTasks);
    // Held by pointer because each task keeps the address of its log, which would change if the
    // logs themselves sat in a growing vector.
    std::vector<std::unique_ptr<BlockLog>> logs;
    std::vector<void*> tasks;
    for (int i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(recordings.Catalogue().Find(sim::RecordCatalogue::GeneratedName(2026, 12, 24, i, i), &files[i]));
        logs.emplace_back(new BlockLog);
        tasks.push_back(Begin(files[i].name, *logs[i]));
        ASSERT_NE(nullptr, tasks[i]);
    }
    // Proves that the transfers really overlap; without it, four downloads running one after the
    // other would pass as well.
    EXPECT_TRUE(WaitUntil([&] { return recordings.ActiveTransfers() == kTasks; }, 5000));
    for (int i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(logs[i]->WaitForEnd(20000)) << i;
        // Compares content as well as length, so blocks that ended up in another task's log would
        // be found.
        EXPECT_EQ(sim::RecordCatalogue::ContentDigest(files[i].name, files[i].size), DigestOf(logs[i]->Bytes()));
        ExpectTaskOrder(*logs[i], static_cast<std::int32_t>(files[i].size));
        EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(tasks[i]));
    }
    const sim::Request q = sim.Requests(7).at(0);
    EXPECT_EQ(1u, q.BE32(20));
    // Offset 36 holds the third of the four numbers Begin passes, which is 2.
    EXPECT_EQ(2u, q.BE32(36));
    EXPECT_TRUE(sim.Malformed().empty());
}

TEST_F(DownloadTasks, CutTransferGivesItsBytesThenBothEndSignals) {
    sim::DownloadScript script;
    // Announces 5000 bytes but sends 300. The blocks must still report 5000 as their total, and
    // the missing bytes do not change the end signals.
    script.totalLength = 5000;
    script.sendBytes = 300;
    recordings.ScriptDownload(script);
    BlockLog log;
    void* task = Begin(sim::RecordCatalogue::GeneratedName(2026, 12, 24, 0, 0), log);
    ASSERT_NE(nullptr, task);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(300u, log.Bytes().size());
    ExpectTaskOrder(log, 5000);
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
}

TEST_F(DownloadTasks, HeadInPiecesIsReadWhole) {
    sim::DownloadScript script;
    // The answer head comes in several small pieces, so the task has to go on reading until the
    // head is complete.
    script.headInPieces = true;
    recordings.ScriptDownload(script);
    BlockLog log;
    const std::string name = sim::RecordCatalogue::GeneratedName(2026, 12, 24, 4, 0);
    sim::RecordedFile file;
    ASSERT_TRUE(recordings.Catalogue().Find(name, &file));
    void* task = Begin(name, log);
    ASSERT_NE(nullptr, task);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(name, file.size), DigestOf(log.Bytes()));
    ExpectTaskOrder(log, static_cast<std::int32_t>(file.size));
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
}

TEST_F(DownloadTasks, ThrowingCallbackDoesNotEndTheTask) {
    BlockLog log;
    // Throws an int and not a std::exception, so a handler for the standard type alone would not
    // stop it.
    log.hook = [](DownloadBlock*) { throw 42; };
    const std::string name = sim::RecordCatalogue::GeneratedName(2026, 12, 24, 6, 2);
    sim::RecordedFile file;
    ASSERT_TRUE(recordings.Catalogue().Find(name, &file));
    void* task = Begin(name, log);
    ASSERT_NE(nullptr, task);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(name, file.size), DigestOf(log.Bytes()));
    ExpectTaskOrder(log, static_cast<std::int32_t>(file.size));
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
}

// The closing block {0, 0, null} is missing in these cases because no data phase was reached. An
// application must therefore rely on the final block, {-1, -3, null}, to learn that a task is
// over.
TEST_F(DownloadTasks, FailureBeforeTheDataGivesOnlyTheFinalBlock) {
    struct Case {
        const char* name;
        sim::DownloadScript script;
        bool stopRecorder;
    };
    // The elements are value-initialised, so stopRecorder is false unless it is set below.
    std::vector<Case> cases(4);
    cases[0].name = "refused";
    cases[0].script.refuseWith = 12;
    cases[1].name = "head without a body";
    cases[1].script.packSize = 8;
    cases[2].name = "closed without an answer";
    cases[2].script.closeAtOnce = true;
    // Has to be the last case, because the recorder stays stopped from then on.
    cases[3].name = "recorder gone";
    cases[3].stopRecorder = true;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordings.ScriptDownload(c.script);
        if (c.stopRecorder) sim.Stop();
        BlockLog log;
        void* task = Begin(sim::RecordCatalogue::GeneratedName(2026, 12, 24, 0, 0), log);
        // Even with no recorder listening, Begin returns a handle. The failure arrives through the
        // callback, and the task still has to be ended.
        ASSERT_NE(nullptr, task);
        ASSERT_TRUE(log.WaitForEnd());
        auto calls = log.Calls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(-1, calls[0].length);
        EXPECT_EQ(-3, calls[0].totalLength);
        EXPECT_TRUE(calls[0].nullData);
        EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
    }
}

TEST_F(DownloadTasks, BeginRefusesBadArgumentsWithoutTraffic) {
    BlockLog log;
    // 128 characters leave no room for the terminator in the request's 128-byte name field.
    const std::string tooLong(128, 'x');
    EXPECT_EQ(nullptr, ZU_DVR_NET_BeginDownloadTask(nullptr, "a", 0, 0, 0, 0, &BlockLog::Callback, 0));
    EXPECT_EQ(nullptr, ZU_DVR_NET_BeginDownloadTask(device, nullptr, 0, 0, 0, 0, &BlockLog::Callback, 0));
    EXPECT_EQ(nullptr, ZU_DVR_NET_BeginDownloadTask(device, "", 0, 0, 0, 0, &BlockLog::Callback, 0));
    EXPECT_EQ(nullptr, Begin(tooLong, log));
    EXPECT_EQ(nullptr, Begin(std::string(300, 'y'), log));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_EndDownloadTask(nullptr));
    // Gives a wrongly started task time to send its request before the count is checked.
    plat::SleepMs(50);
    EXPECT_TRUE(sim.Requests(7).empty());
}

TEST_F(DownloadTasks, EndWhileRunningStopsEveryCall) {
    sim::DownloadScript script;
    // Slow enough that the transfer is still running when the task is ended.
    script.bytesPerSecond = 20000;
    recordings.ScriptDownload(script);
    BlockLog log;
    void* task = Begin(sim::RecordCatalogue::GeneratedName(2026, 12, 24, 0, 0), log);
    ASSERT_NE(nullptr, task);
    ASSERT_TRUE(WaitUntil([&] { return !log.Bytes().empty(); }));
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
    // Counted after the end has returned: from then on the callback must stay quiet, since an
    // application may free its state at that point.
    const std::size_t calls = log.Calls().size();
    plat::SleepMs(200);
    EXPECT_EQ(calls, log.Calls().size());
    EXPECT_EQ(0, log.ends.load());  // an ended task gets no final block
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 3000));
}

TEST_F(DownloadTasks, EndFromInsideItsOwnCallbackDoesNotWait) {
    sim::DownloadScript script;
    script.bytesPerSecond = 20000;
    recordings.ScriptDownload(script);
    BlockLog log;
    // Atomic because the callback runs on the task's thread, possibly before Begin has returned
    // the handle to this one. The hook therefore waits until the handle has been stored.
    std::atomic<void*> task{nullptr};
    std::atomic<int> ended{0};
    std::atomic<std::uint32_t> endTook{0};
    log.hook = [&](DownloadBlock* b) {
        // Ends the task once, from the first data block.
        if (b->length > 0 && ended.load() == 0) {
            while (!task.load()) plat::SleepMs(1);
            const std::uint32_t start = plat::TickMs();
            EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task.load()));
            endTook = plat::TickMs() - start;
            ++ended;
        }
    };
    task = Begin(sim::RecordCatalogue::GeneratedName(2026, 12, 24, 0, 0), log);
    ASSERT_NE(nullptr, task.load());
    ASSERT_TRUE(WaitUntil([&] { return ended.load() == 1; }));
    // An end that waited for its own thread would use up its full wait, so half a second tells the
    // two apart.
    EXPECT_LT(endTook.load(), 500u);
    plat::SleepMs(200);
    // After the callback that ended the task there is neither a further block nor an end signal.
    EXPECT_EQ(1u, log.Calls().size());
    // A later call from outside frees the ended task (ASan sees it otherwise).
    BlockLog other;
    void* next = Begin(sim::RecordCatalogue::GeneratedName(2026, 12, 24, 1, 1), other);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(next));
}

// Takes the 2 s the end waits, then the rest of the callback in progress.
TEST_F(DownloadTasks, EndWaitsOutACallbackInProgress) {
    BlockLog log;
    std::atomic<bool> inside{false}, returned{false};
    log.hook = [&](DownloadBlock* b) {
        // exchange lets just the first data block sleep. Its 3 seconds are longer than the 2 that
        // the end waits, so the end is still busy with the task when that wait runs out.
        if (b->length > 0 && !inside.exchange(true)) {
            plat::SleepMs(3000);
            returned = true;
        }
    };
    void* task = Begin(sim::RecordCatalogue::GeneratedName(2026, 12, 24, 0, 0), log);
    ASSERT_NE(nullptr, task);
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
    EXPECT_TRUE(returned.load());  // its thread was joined, not left on freed memory
    // The task stops after the callback that was in progress, without an end signal.
    EXPECT_EQ(1u, log.Calls().size());
}

TEST_F(DownloadTasks, TaskOutlivesItsDevice) {
    sim::DownloadScript script;
    // Keeps the transfer going while the device is closed beneath it.
    script.bytesPerSecond = 100000;
    recordings.ScriptDownload(script);
    BlockLog log;
    const std::string name = sim::RecordCatalogue::GeneratedName(2026, 12, 24, 3, 3);
    sim::RecordedFile file;
    ASSERT_TRUE(recordings.Catalogue().Find(name, &file));
    void* task = Begin(name, log);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
    // The handle is dead after the close, so it is cleared to keep later code from using it.
    device = nullptr;
    ASSERT_TRUE(log.WaitForEnd(10000));
    // The whole file still arrives, which shows that a task does not depend on the device it was
    // started from.
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(name, file.size), DigestOf(log.Bytes()));
    EXPECT_EQ(0, ZU_DVR_NET_EndDownloadTask(task));
}

}  // namespace
