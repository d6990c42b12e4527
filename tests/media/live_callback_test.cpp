// What a live-stream callback may call on its own device: a stop of its own
// or another channel (which does not wait for the caller), and a close (which
// is refused and changes nothing); and what a callback that throws leaves.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

// Runs an action from inside the callback once, at the first block.
struct ActingSink {
    int channel = 0;
    std::atomic<int> blocks{0};
    std::atomic<int> lost{0};
    // Counts data and loss calls alike once the action has finished; above zero means that a
    // stream is still delivering.
    std::atomic<int> callsAfterAction{0};
    std::atomic<bool> acted{false};
    // Starts at -1, so an action that never ran cannot pass for one that returned 0.
    std::atomic<ZuResult> result{-1};
    std::atomic<std::uint32_t> actionMs{0};
    // Not guarded against the callback's thread, so it is set before the stream starts or changed
    // while the channel is idle.
    std::function<ZuResult()> action;
    plat::Event done{true, false};

    static void ZU_STDCALL Callback(DeviceHandle, int32_t, int32_t, unsigned char*, int32_t length,
                                    ZuUserWord context) {
        // The context is the sink's address, so the sink has to outlive the stream it is
        // registered for.
        auto* self = reinterpret_cast<ActingSink*>(context);
        if (self->acted.load()) ++self->callsAfterAction;
        if (length == STREAM_LOST) {
            ++self->lost;
            return;
        }
        // fetch_add returns the old count, so only the very first block sees 0 and goes on. The
        // count is never reset: after a restart the blocks are counted but the action does not run
        // again.
        if (self->blocks.fetch_add(1) != 0 || !self->action) return;
        const std::uint32_t start = plat::TickMs();
        // If the action throws, nothing below runs: acted stays false and done is never set.
        self->result.store(self->action());
        self->actionMs.store(plat::TickMs() - start);
        self->acted.store(true);
        // Set last, so a test that wakes from done finds the result and the time already stored.
        self->done.Set();
    }
    void Register(DeviceHandle device) {
        // A failed ASSERT here leaves only this helper; the test itself goes on.
        ASSERT_EQ(0, ZU_DVR_NET_SetRealDataCallBack(device, channel, reinterpret_cast<ZuUserWord>(this), &Callback));
    }
};

class LiveCallback : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        if (HasFatalFailure()) return;
        OpenDevice();
    }
};

TEST_F(LiveCallback, StopOfItsOwnStreamReturnsAtOnceAndTheStreamEndsWhenTheCallbackReturns) {
    ActingSink sink;
    sink.channel = 2;
    sink.action = [&] { return ZU_DVR_NET_StopRealAV(device, 2); };
    sink.Register(device);
    ASSERT_EQ(0, Start(2));
    ASSERT_TRUE(sink.done.Wait(10000));
    EXPECT_EQ(0, sink.result.load());
    // A stop that waited for the stream's own thread would wait for the callback it is called
    // from. The limit tells such a wait from an immediate return.
    EXPECT_LT(sink.actionMs.load(), 2000u);
    // The stop returned before the stream had ended, so its end has to be waited for.
    EXPECT_TRUE(sim.WaitForActiveStreams(0, 5000));
    // The channel is idle again: nothing to stop, and it starts anew.
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(device, 2));
    sink.action = nullptr;
    ASSERT_EQ(0, Start(2));
    EXPECT_TRUE(WaitUntil([&] { return sink.callsAfterAction.load() > 0; }));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 2));
    // A stop that was asked for must not be reported to the callback as a lost stream.
    EXPECT_EQ(0, sink.lost.load());
}

TEST_F(LiveCallback, StopAndStartOfItsOwnChannelGiveANewStream) {
    ActingSink sink;
    sink.channel = 3;
    sink.action = [&] {
        const ZuResult stop = ZU_DVR_NET_StopRealAV(device, 3);
        // A failed stop passes its own code on, so the result shows which of the two calls went
        // wrong.
        return stop != 0 ? stop : Start(3);
    };
    sink.Register(device);
    ASSERT_EQ(0, Start(3));
    ASSERT_TRUE(sink.done.Wait(10000));
    EXPECT_EQ(0, sink.result.load());
    // The 3 here is the live-stream command, not the channel: one request from the test's start
    // and one from the callback's.
    EXPECT_EQ(2u, sim.Requests(3).size());
    EXPECT_TRUE(WaitUntil([&] { return sink.callsAfterAction.load() > 0; }));  // the new stream's data
    // The channel now belongs to the stream started inside the callback, so a further start is
    // refused.
    EXPECT_EQ(ERR_ALREADY_STARTED, Start(3));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 3));
    EXPECT_TRUE(sim.WaitForActiveStreams(0, 5000));
    EXPECT_EQ(0, sink.lost.load());
}

TEST_F(LiveCallback, StopsOfEachOthersStreamsFromBothCallbacksDoNotWaitForEachOther) {
    ActingSink a, b;
    a.channel = 4;
    b.channel = 5;
    plat::Event bothIn(true, false);
    std::atomic<int> inside{0};
    auto meet = [&] {
        // The callback that comes second releases both. The limited wait keeps the test from
        // hanging if one stream never delivers a block.
        if (++inside == 2) bothIn.Set();
        bothIn.Wait(5000);  // both callbacks run, so each stop finds the other's thread busy
    };
    a.action = [&] { meet(); return ZU_DVR_NET_StopRealAV(device, 5); };
    b.action = [&] { meet(); return ZU_DVR_NET_StopRealAV(device, 4); };
    a.Register(device);
    b.Register(device);
    ASSERT_EQ(0, Start(4));
    ASSERT_EQ(0, Start(5));
    ASSERT_TRUE(a.done.Wait(10000));
    ASSERT_TRUE(b.done.Wait(10000));
    // Each stream is stopped exactly once, by the other's callback, so both stops must find their
    // target started and return 0.
    EXPECT_EQ(0, a.result.load());
    EXPECT_EQ(0, b.result.load());
    EXPECT_TRUE(sim.WaitForActiveStreams(0, 5000));
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(device, 4));
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(device, 5));
}

TEST_F(LiveCallback, AThrowingCallbackIsCalledOnAndTheStreamIsNotLost) {
    ActingSink sink;
    sink.channel = 4;
    // The exception skips the rest of the callback, so the test waits for the block count and not
    // for done.
    sink.action = []() -> ZuResult { throw std::runtime_error("application error"); };
    sink.Register(device);
    ASSERT_EQ(0, Start(4));
    // The first call throws; the stream goes on as if it had returned.
    EXPECT_TRUE(WaitUntil([&] { return sink.blocks.load() > 3; }));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 4));
    EXPECT_EQ(0, sink.lost.load());
    // Still false, which confirms that the exception really left through the callback.
    EXPECT_FALSE(sink.acted.load());
}

TEST_F(LiveCallback, CloseOfItsDeviceIsRefusedAndChangesNothing) {
    ActingSink sink;
    sink.channel = 7;
    sink.action = [&] { return ZU_DVR_NET_Close_Device(device); };
    sink.Register(device);
    ASSERT_EQ(0, Start(7));
    ASSERT_TRUE(sink.done.Wait(10000));
    EXPECT_EQ(ERR_BUSY, sink.result.load());
    EXPECT_LT(sink.actionMs.load(), 2000u);
    // The stream and the device go on as before.
    EXPECT_TRUE(WaitUntil([&] { return sink.callsAfterAction.load() > 0; }));
    EXPECT_EQ(ERR_ALREADY_STARTED, Start(7));
    // The answer 9 means accepted: the device still carries out commands after the refused close.
    EXPECT_EQ(9, ZU_DVR_NET_CheckAdminPwd(device, kUser, kPassword, 0));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 7));
    EXPECT_EQ(0, sink.lost.load());
}

TEST_F(LiveCallback, CloseFromAnotherDevicesCallbackIsAllowed) {
    // A second handle to the same recorder, with no stream of its own. The refusal concerns only a
    // close from a callback of the device being closed, so this one goes through.
    DeviceHandle second = Open(sim);
    ASSERT_NE(nullptr, second);
    ActingSink sink;
    sink.channel = 1;
    sink.action = [&] { return ZU_DVR_NET_Close_Device(second); };
    sink.Register(device);
    ASSERT_EQ(0, Start(1));
    ASSERT_TRUE(sink.done.Wait(10000));
    EXPECT_EQ(0, sink.result.load());
    // Closing the second device leaves the first one's stream running, so there is still something
    // to stop.
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 1));
}

}  // namespace
