// Record data by time: the request, the counts and the final status, the
// early close, refusals, argument checks, and stops from inside and outside.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

// Logs the calls of the record data callback. Null data marks the final call, whose number is then
// a status; with data the number is a byte count, which may be 0.
struct RecordLog {
    struct Call {
        std::int32_t channel;
        bool nullData;
        std::int32_t countOrStatus;
        ZuUserWord user;
    };
    std::mutex lock;
    std::vector<Call> calls;
    std::vector<unsigned char> bytes;
    // Runs after the call has been logged, on the thread that made the callback. It is set before
    // the request, so it needs no lock of its own.
    std::function<void(const Call&)> hook;

    static void ZU_STDCALL Callback(int32_t channel, unsigned char* data, int32_t n, ZuUserWord user) {
        auto* self = reinterpret_cast<RecordLog*>(user);
        const Call c{channel, data == nullptr, n, user};
        {
            // The lock is released before the hook runs. A hook that sleeps would otherwise block
            // Calls(), and one that throws finds its call already logged.
            std::lock_guard<std::mutex> g(self->lock);
            self->calls.push_back(c);
            if (data && n > 0) self->bytes.insert(self->bytes.end(), data, data + n);
        }
        if (self->hook) self->hook(c);
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
    std::vector<unsigned char> Bytes() {
        std::lock_guard<std::mutex> g(lock);
        return bytes;
    }
    // Looks at the last call alone, since no call may follow the final one. The default of 10 s is
    // too short for the test with silent reads, which passes its own limit.
    bool WaitForFinal(std::uint32_t ms = 10000) {
        return WaitUntil(
            [&] {
                std::lock_guard<std::mutex> g(lock);
                return !calls.empty() && calls.back().nullData;
            },
            ms);
    }
};

class RecordData : public RecordingsTest {
protected:
    // Asks for a fixed span of 30 seconds. With registerFirst false, the request runs with
    // whatever callback the channel still has.
    ZuResult Request(int channel, RecordLog& log, bool registerFirst = true) {
        if (registerFirst) {
            EXPECT_EQ(0, ZU_DVR_NET_SetRecordDataCallBack(device, channel, &RecordLog::Callback,
                                                          reinterpret_cast<ZuUserWord>(&log)));
        }
        return ZU_DVR_NET_GetRecordDataByTime(device, channel, SysTime(2026, 12, 24, 10, 0, 0),
                                              SysTime(2026, 12, 24, 10, 0, 30));
    }
    // Sets the length the recorder announces, how many bytes it really sends, and whether it then
    // holds the connection open. With the defaults nothing is cut short.
    void Script(std::uint32_t announce, std::uint64_t send = sim::kNever, bool hold = false) {
        sim::RecordDataScript s;
        s.totalLength = announce;
        s.sendBytes = send;
        s.holdAfter = hold;
        recordings.ScriptRecordData(s);
    }
    // Data calls, then the one final call with status.
    void ExpectCountsThenFinal(RecordLog& log, int channel, std::int64_t total, std::int32_t status) {
        auto calls = log.Calls();
        // At least one data call and the final one must exist; the loop and the calls to back()
        // below rely on it.
        ASSERT_GE(calls.size(), 2u);
        std::int64_t sum = 0;
        for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
            EXPECT_FALSE(calls[i].nullData);
            EXPECT_EQ(channel, calls[i].channel);
            sum += calls[i].countOrStatus;
        }
        EXPECT_EQ(total, sum);
        EXPECT_TRUE(calls.back().nullData);
        EXPECT_EQ(status, calls.back().countOrStatus);
        EXPECT_EQ(reinterpret_cast<ZuUserWord>(&log), calls.back().user);
    }
};

TEST_F(RecordData, ThousandBytesThenTheFinalCall) {
    Script(1000);
    RecordLog log;
    ASSERT_EQ(0, Request(5, log));
    ASSERT_TRUE(log.WaitForFinal());
    ExpectCountsThenFinal(log, 5, 1000, 0);
    // The recorder derives its bytes from channel and start time, so the expected digest can be
    // computed without a stored recording.
    const std::string seed = sim::RecordingService::RecordDataSeed(5, 2026, 12, 24, sim::Clock{10, 0, 0});
    EXPECT_EQ(sim::RecordCatalogue::ContentDigest(seed, 1000), DigestOf(log.Bytes()));
    const std::size_t calls = log.Calls().size();
    plat::SleepMs(150);
    EXPECT_EQ(calls, log.Calls().size());  // nothing after the final call

    const sim::Request q = sim.Requests(33).at(0);
    EXPECT_EQ(40u, q.BE32(16));
    EXPECT_EQ(3u, q.LE32(20));
    EXPECT_EQ(1u << 5, q.LE32(24));
    // The year goes out as 2026 - 2000 = 26. The date is sent once, followed by the start time
    // 10:00:00 and the end time 10:00:30.
    const unsigned char fields[] = {26, 12, 24, 10, 0, 0, 10, 0, 30};
    EXPECT_EQ(0, std::memcmp(fields, q.raw.data() + 28, sizeof fields));
    EXPECT_TRUE(sim.Malformed().empty());
}

TEST_F(RecordData, HeadInPiecesIsReadWhole) {
    sim::RecordDataScript script;
    script.totalLength = 1000;
    script.headInPieces = true;
    recordings.ScriptRecordData(script);
    RecordLog log;
    ASSERT_EQ(0, Request(11, log));
    ASSERT_TRUE(log.WaitForFinal());
    ExpectCountsThenFinal(log, 11, 1000, 0);
}

TEST_F(RecordData, ThrowingCallbackDoesNotEndTheStream) {
    Script(1000);
    RecordLog log;
    // The hook throws on every call, the final one included. The sum of 1000 shows that the stream
    // went on after each exception.
    log.hook = [](const RecordLog::Call&) { throw std::runtime_error("application error"); };
    ASSERT_EQ(0, Request(12, log));
    ASSERT_TRUE(log.WaitForFinal());
    ExpectCountsThenFinal(log, 12, 1000, 0);
}

TEST_F(RecordData, NothingAnnouncedGivesOneEmptyCallThenTheFinalCall) {
    Script(0);
    RecordLog log;
    ASSERT_EQ(0, Request(0, log));
    ASSERT_TRUE(log.WaitForFinal());
    auto calls = log.Calls();
    // Even with nothing to deliver there is one call with data and count 0 before the final call,
    // so an application sees the same order as for a full stream.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(0, calls[0].countOrStatus);
    EXPECT_FALSE(calls[0].nullData);
    EXPECT_EQ(0, calls[1].countOrStatus);
    EXPECT_TRUE(calls[1].nullData);
}

TEST_F(RecordData, SecondRequestCountsFromZeroAndNeedsItsCallbackAgain) {
    Script(1000);
    RecordLog first, second, unregistered;
    ASSERT_EQ(0, Request(2, first));
    ASSERT_TRUE(first.WaitForFinal());
    // The ended stream took its callback with it.
    ASSERT_EQ(0, Request(2, unregistered, false));
    // The unregistered stream gives no call to wait for, so it gets a fixed time to run out before
    // the next request.
    plat::SleepMs(300);
    const std::size_t firstCalls = first.Calls().size();
    ASSERT_EQ(0, Request(2, second));
    ASSERT_TRUE(second.WaitForFinal());
    ExpectCountsThenFinal(second, 2, 1000, 0);
    EXPECT_EQ(firstCalls, first.Calls().size());
    EXPECT_TRUE(unregistered.Calls().empty());
}

TEST_F(RecordData, EarlyCloseGivesEmptyCallsUntilTheStop) {
    // Of 1000 announced bytes 300 are sent, then the connection ends. The missing 700 never come,
    // so the stream neither completes nor reports a final status by itself.
    Script(1000, 300);
    RecordLog log;
    ASSERT_EQ(0, Request(7, log));
    // Waiting for six calls shows that the empty ones keep coming, since the data calls add up to
    // just 300 bytes.
    ASSERT_TRUE(WaitUntil([&] { return log.Calls().size() >= 6; }));
    EXPECT_EQ(0, ZU_DVR_NET_StopRecordData(device, 7));
    auto calls = log.Calls();
    std::int64_t sum = 0;
    for (const auto& c : calls) {
        EXPECT_FALSE(c.nullData);  // a stopped stream gets no final call
        sum += c.countOrStatus;
    }
    EXPECT_EQ(300, sum);
    EXPECT_EQ(0, calls.back().countOrStatus);
    // The stop must have ended the calls by the time it returned; the pause would reveal a late
    // one.
    plat::SleepMs(150);
    EXPECT_EQ(calls.size(), log.Calls().size());
}

TEST_F(RecordData, RefusalsAndBrokenAnswers) {
    struct Case {
        const char* name;
        sim::RecordDataScript script;
        ZuResult expect;
    };
    std::vector<Case> cases(3);
    cases[0] = {"refused: the recorder's code is not passed on", {}, -1};
    cases[0].script.refuseWith = 0x1234;
    cases[1] = {"closed without an answer", {}, -1};
    cases[1].script.closeAtOnce = true;
    cases[2] = {"size cut short", {}, -1};
    cases[2].script.shortTotalLength = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordings.ScriptRecordData(c.script);
        RecordLog log;
        EXPECT_EQ(c.expect, Request(1, log));
        plat::SleepMs(50);
        EXPECT_TRUE(log.Calls().empty());
    }
    // Done last, because no later request could connect. A failed connection has its own error,
    // unlike the -1 of the broken answers above.
    sim.Stop();
    RecordLog log;
    EXPECT_EQ(ERR_CONNECT, Request(1, log));
}

// Takes the 10 s the request waits for the recorder's head.
TEST_F(RecordData, SilentRecorderIsAReceiveFailure) {
    sim::RecordDataScript script;
    script.silent = true;
    recordings.ScriptRecordData(script);
    RecordLog log;
    EXPECT_EQ(ERR_RECEIVE, Request(1, log));
}

// Takes five 10 s reads that bring nothing.
TEST_F(RecordData, FiveSilentReadsEndWithStatusFive) {
    // The recorder sends 100 bytes and then keeps the connection open, so the reads time out
    // instead of meeting a closed connection.
    Script(1000, 100, true);
    RecordLog log;
    const std::uint32_t start = plat::TickMs();
    ASSERT_EQ(0, Request(8, log));
    ASSERT_TRUE(log.WaitForFinal(70000));
    // Five reads of 10 s make 50 s; the limit of 49 s leaves room for timer tolerance. The
    // unsigned difference stays right even if the tick counter wraps.
    EXPECT_GE(plat::TickMs() - start, 49000u);
    ExpectCountsThenFinal(log, 8, 100, 5);
}

TEST_F(RecordData, ChannelAndCallbackChecksSendNothing) {
    const ZuSystemTime t = SysTime(2026, 12, 24, 10, 0, 0);
    // The nearest values outside the range: channels 0 to 15 are valid here, as the stop on
    // channel 15 below shows.
    for (int channel : {-1, 16}) {
        EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SetRecordDataCallBack(device, channel, &RecordLog::Callback, 0));
        EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetRecordDataByTime(device, channel, t, t));
        EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_StopRecordData(device, channel));
    }
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SetRecordDataCallBack(device, 0, nullptr, 0));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetRecordDataByTime(nullptr, 0, t, t));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_StopRecordData(nullptr, 0));
    EXPECT_EQ(0, ZU_DVR_NET_StopRecordData(device, 15));  // nothing runs there: still 0
    EXPECT_TRUE(sim.Requests(33).empty());
}

TEST_F(RecordData, StopFromInsideTheCallbackEndsTheStream) {
    // One MiB is announced and the connection is then held, so the stream cannot have ended by
    // itself before the hook stops it.
    Script(1u << 20, sim::kNever, true);
    RecordLog log;
    std::atomic<int> stops{0};
    std::atomic<std::uint32_t> took{0};
    log.hook = [&](const RecordLog::Call& c) {
        // Only the first call stops the stream. A second call would raise the counter without
        // stopping again and would show in the number of logged calls.
        if (stops++ == 0) {
            const std::uint32_t start = plat::TickMs();
            EXPECT_EQ(0, ZU_DVR_NET_StopRecordData(device, c.channel));
            took = plat::TickMs() - start;
        }
    };
    ASSERT_EQ(0, Request(3, log));
    ASSERT_TRUE(WaitUntil([&] { return stops.load() > 0; }));
    plat::SleepMs(200);
    EXPECT_EQ(1u, log.Calls().size());
    // The stop runs on the thread it would have to wait for, so it must return without that wait.
    EXPECT_LT(took.load(), 500u);
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 3000));  // the thread let go of it
    // The channel takes a new request at once.
    Script(1000);
    // A fresh log without a hook, so that this stream runs to its final call.
    RecordLog next;
    ASSERT_EQ(0, Request(3, next));
    ASSERT_TRUE(next.WaitForFinal());
}

// Takes the 5 s the stop waits, then the rest of the callback in progress.
TEST_F(RecordData, StopWaitsOutACallbackInProgress) {
    Script(1u << 20, sim::kNever, true);
    RecordLog log;
    std::atomic<bool> inside{false}, returned{false};
    log.hook = [&](const RecordLog::Call&) {
        // The exchange lets only the first call sleep; a later one would pass straight through and
        // be counted.
        if (!inside.exchange(true)) {
            // Longer than the 5 s the stop waits at first, so the stop has to go on waiting for
            // about another second.
            plat::SleepMs(6000);
            returned = true;
        }
    };
    ASSERT_EQ(0, Request(4, log));
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    EXPECT_EQ(0, ZU_DVR_NET_StopRecordData(device, 4));
    // The stop may return only after the callback has finished. The log and the two flags are
    // locals, and a callback still running would use them after the test had ended.
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(1u, log.Calls().size());
}

}  // namespace
