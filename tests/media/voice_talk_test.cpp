// Voice talk against the simulated recorder: both directions, the start and
// stop requests, refusals and their undo, and a close from the callback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

// A request's parameter block starts here, after the header.
constexpr std::size_t kBody = 20;
// Command numbers of the two requests. Each direction has its own connection, and the same command
// both starts and stops it, depending on the flag in the block.
constexpr std::uint32_t kReceive = 27;
constexpr std::uint32_t kSend = 28;

// Checks every audio byte where it belongs in the recorder's pattern.
struct AudioSink {
    // Also the position in the recorder's pattern: the first byte of the next block must be the
    // one with this number.
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<int> calls{0};
    std::atomic<int> faults{0};
    // Asks the callback for one close; it clears the flag itself.
    std::atomic<bool> closeFromCallback{false};
    std::atomic<bool> throwAfterCounting{false};
    // 1 means that no close has returned yet; the test waits for this to change.
    std::atomic<ZuResult> closeResult{1};
    DeviceHandle device = nullptr;
    TalkParam param{};

    // Counts the call, checks the block's shape and then each byte against the pattern at the
    // running position. Problems are added to faults rather than asserted here, and the test reads
    // the sum later.
    static void ZU_STDCALL Callback(ZuUserWord user, TalkAudioBlock* block) {
        auto* self = reinterpret_cast<AudioSink*>(user);
        ++self->calls;
        // A block that is null or has an impossible count is not read any further, as its data
        // can't be relied on.
        if (!block || block->count <= 0 || block->count > 10240) {
            ++self->faults;
            return;
        }
        for (std::size_t i = 0; i < sizeof block->reserved; ++i)
            if (block->reserved[i] != 0) ++self->faults;
        const std::uint64_t at = self->bytes.load();
        for (int32_t i = 0; i < block->count; ++i)
            if (block->data[i] != sim::TalkSim::AudioByte(at + static_cast<std::uint64_t>(i))) ++self->faults;
        // Moved on before the close and the throw below, so the next block is checked at the right
        // position even if this call ends in an exception.
        self->bytes += static_cast<std::uint64_t>(block->count);
        // The exchange clears the request before closing, so later calls don't close again.
        if (self->closeFromCallback.exchange(false)) self->closeResult = ZU_DVR_NET_CloseTalk(self->device, &self->param);
        if (self->throwAfterCounting.load()) throw std::runtime_error("application error");
    }
    ZuUserWord User() { return reinterpret_cast<ZuUserWord>(this); }
};

class VoiceTalk : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the device is opened.
        if (HasFatalFailure()) return;
        OpenDevice();
        sink.device = device;
        // Every word gets its own value, for example 0x3002 for word 2, so swapped or shifted
        // words show up in the comparison.
        for (int i = 0; i < 6; ++i) param.words[i] = 0x1000 * (i + 1) + i;
        param.words[1] = 7;  // the application's start flag: never sent
        // The sink needs its own copy for a close made from inside the callback. It is taken after
        // the words are filled.
        sink.param = param;
    }
    ZuResult Open() { return ZU_DVR_NET_OpenTalk(device, &param, &AudioSink::Callback, sink.User()); }
    // The parameter block of a request, with the flag it carried.
    void ExpectParam(const sim::Request& r, std::uint32_t command, std::int32_t flag) {
        EXPECT_EQ(command, r.BE32(4));
        EXPECT_EQ(44u, r.BE32(16));
        TalkParam sent;
        std::memcpy(&sent, r.raw.data() + kBody, sizeof sent);
        // The request must equal the application's block except for word 1, where the library puts
        // its own flag.
        TalkParam expected = param;
        expected.words[1] = flag;
        EXPECT_EQ(0, std::memcmp(&expected, &sent, sizeof sent)) << command << " flag " << flag;
        for (std::size_t i = kBody + sizeof(TalkParam); i < r.raw.size(); ++i) ASSERT_EQ(0, r.raw[i]);
    }
    // The flag of each request of one command, in the order the simulator lists them. It is word 1
    // of the block, 4 bytes in; {1, 0} means a start followed by a stop.
    std::vector<std::int32_t> Flags(std::uint32_t command) {
        std::vector<std::int32_t> v;
        for (const sim::Request& r : sim.Requests(command)) v.push_back(static_cast<std::int32_t>(r.LE32(kBody + 4)));
        return v;
    }

    TalkParam param{};
    AudioSink sink;
};

TEST_F(VoiceTalk, AudioFlowsBothWaysUntilTheClose) {
    ASSERT_EQ(0, Open());
    EXPECT_EQ(7, param.words[1]);  // the application's block is not changed
    ExpectParam(sim.Requests(kReceive).at(0), kReceive, 1);
    ExpectParam(sim.Requests(kSend).at(0), kSend, 1);

    // Four chunks make sure that positions beyond the first chunk are checked too.
    ASSERT_TRUE(WaitUntil([&] { return sink.bytes.load() >= 4 * sim::TalkSim::kAudioChunk; }));
    std::vector<unsigned char> voice(3000);
    for (std::size_t i = 0; i < voice.size(); ++i) voice[i] = static_cast<unsigned char>(i * 13 + 1);
    ASSERT_EQ(0, ZU_DVR_NET_SendAudioData(device, voice.data(), 1000, 0, 0));
    // The last two arguments differ from the first call's, yet the received bytes must be the same
    // plain audio.
    ASSERT_EQ(0, ZU_DVR_NET_SendAudioData(device, voice.data() + 1000, 2000, 5, 6));
    ASSERT_TRUE(WaitUntil([&] { return sim.Talk().AudioReceived().size() >= voice.size(); }));
    EXPECT_EQ(voice, sim.Talk().AudioReceived());  // as given: no framing

    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
    // Taken as soon as the close returns, so any call made during the waits below would be
    // noticed.
    const int calls = sink.calls.load();
    // The simulator may record the stop requests a little after the close has returned, hence the
    // wait.
    ASSERT_TRUE(WaitUntil([&] { return Flags(kReceive).size() == 2 && Flags(kSend).size() == 2; }));
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), Flags(kReceive));
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), Flags(kSend));
    ExpectParam(sim.Requests(kReceive).at(1), kReceive, 0);
    EXPECT_EQ(0, sink.faults.load());
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));
    EXPECT_EQ(calls, sink.calls.load());  // nothing after the close returned
    EXPECT_EQ(ERR_CONNECT, ZU_DVR_NET_SendAudioData(device, voice.data(), 10, 0, 0));
}

// The byte count can only keep growing if the callback is called again after it has thrown, and
// faults stay at 0 only if no audio is skipped or repeated.
TEST_F(VoiceTalk, AThrowingCallbackIsCalledOnAndTheAudioKeepsItsOrder) {
    sink.throwAfterCounting.store(true);
    ASSERT_EQ(0, Open());
    ASSERT_TRUE(WaitUntil([&] { return sink.bytes.load() >= 4 * sim::TalkSim::kAudioChunk; }));
    EXPECT_EQ(0, sink.faults.load());
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
}

TEST_F(VoiceTalk, ASecondOpenWhileTalkingIsRefused) {
    ASSERT_EQ(0, Open());
    EXPECT_EQ(ERR_TALK_ACTIVE, Open());
    // The check for a running talk comes before the argument checks: with null arguments the
    // answer is still ERR_TALK_ACTIVE.
    EXPECT_EQ(ERR_TALK_ACTIVE, ZU_DVR_NET_OpenTalk(device, nullptr, nullptr, 0));
    // The refused opens sent no start request of their own.
    EXPECT_EQ(1u, sim.Requests(kReceive).size());
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
    EXPECT_EQ(0, Open());  // and again after the close
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
}

TEST_F(VoiceTalk, SendBeforeAnyOpen) {
    const unsigned char voice[4] = {1, 2, 3, 4};
    EXPECT_EQ(ERR_CONNECT, ZU_DVR_NET_SendAudioData(device, voice, 4, 0, 0));
}

// The stop requests don't depend on a talk being open. The parameter block is needed to build
// them, so a null one is an error.
TEST_F(VoiceTalk, CloseWithNothingOpenStillSendsBothStopRequests) {
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
    ASSERT_TRUE(WaitUntil([&] { return sim.Requests(kReceive).size() == 1 && sim.Requests(kSend).size() == 1; }));
    ExpectParam(sim.Requests(kReceive)[0], kReceive, 0);
    ExpectParam(sim.Requests(kSend)[0], kSend, 0);
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_CloseTalk(device, nullptr));
}

TEST_F(VoiceTalk, ARefusedSendDirectionIsUndoneOnBothConnections) {
    // The first value refuses the receive direction, the second the send direction; 0 accepts.
    sim.Talk().SetRefusals(0, 0x2222);
    // The open reports -1, not the recorder's own code.
    EXPECT_EQ(-1, Open());
    // Each connection carried its start, then its stop (flag 0), then closed.
    ASSERT_TRUE(WaitUntil([&] { return Flags(kReceive).size() == 2 && Flags(kSend).size() == 2; }));
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), Flags(kReceive));
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), Flags(kSend));
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));
    EXPECT_TRUE(WaitUntil([&] { return sim.Talk().Streaming() == 0; }));
    // This may be above 0, because the receive direction had been accepted and could deliver audio
    // before it was undone.
    const int calls = sink.calls.load();
    const unsigned char voice[4] = {1, 2, 3, 4};
    EXPECT_EQ(ERR_CONNECT, ZU_DVR_NET_SendAudioData(device, voice, 4, 0, 0));
    // Nothing half open is left behind: the next open starts both directions.
    sim.Talk().SetRefusals(0, 0);
    EXPECT_EQ(0, Open());
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
    EXPECT_LE(calls, sink.calls.load());
}

TEST_F(VoiceTalk, ARefusedReceiveDirectionIsUndone) {
    sim.Talk().SetRefusals(0x3333, 0);
    EXPECT_EQ(-1, Open());
    // The refused start is followed by a stop on the receive command as well. No audio may have
    // reached the callback.
    ASSERT_TRUE(WaitUntil([&] { return Flags(kReceive).size() == 2; }));
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), Flags(kReceive));
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));
    EXPECT_EQ(0, sink.calls.load());
}

TEST_F(VoiceTalk, NullParameterOrCallbackIsRefusedWithoutTraffic) {
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_OpenTalk(device, nullptr, &AudioSink::Callback, sink.User()));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_OpenTalk(device, &param, nullptr, sink.User()));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_OpenTalk(nullptr, &param, &AudioSink::Callback, sink.User()));
    EXPECT_TRUE(sim.Requests(kReceive).empty());
    EXPECT_TRUE(sim.Requests(kSend).empty());
}

// The talk's close returns 0 even from its own callback, so it can't wait there for that callback
// to finish. The waits below watch the end from outside.
TEST_F(VoiceTalk, CloseFromInsideTheCallbackDoesNotWaitForItself) {
    ASSERT_EQ(0, Open());
    sink.closeFromCallback = true;
    ASSERT_TRUE(WaitUntil([&] { return sink.closeResult.load() != 1; }));
    EXPECT_EQ(0, sink.closeResult.load());
    EXPECT_TRUE(WaitUntil([&] { return Flags(kReceive).size() == 2 && Flags(kSend).size() == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return sim.Talk().Streaming() == 0; }));
    const int calls = sink.calls.load();
    // Has to be reset before the open, as blocks may arrive before it returns and would be checked
    // at the old position.
    sink.bytes = 0;  // the new stream starts the pattern again
    EXPECT_EQ(0, Open());  // the ended run is joined before a new one starts
    EXPECT_TRUE(WaitUntil([&] { return sink.calls.load() > calls; }));
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
    EXPECT_EQ(0, sink.faults.load());
}

TEST_F(VoiceTalk, AnUnreachableRecorder) {
    sim.Stop();
    // With the recorder stopped the open fails, but the close still returns 0 although no stop
    // request can be delivered.
    EXPECT_EQ(-1, Open());
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
}

TEST_F(VoiceTalk, ClosingTheDeviceEndsATalk) {
    ASSERT_EQ(0, Open());
    ASSERT_TRUE(WaitUntil([&] { return sink.calls.load() > 0; }));
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
    device = nullptr;
    // Read after the device close returned; the wait for the simulator's stream to end gives a
    // late call time to show.
    const int calls = sink.calls.load();
    EXPECT_TRUE(WaitUntil([&] { return sim.Talk().Streaming() == 0; }));
    EXPECT_EQ(calls, sink.calls.load());
}

}  // namespace
