/*
 * Runs the live stream calls of the library against a simulated recorder and checks both ends: the
 * requests the recorder received and the bytes, losses and arguments that a Sink counted in its
 * callback. A test usually registers a Sink for a channel, starts the channel, waits for bytes or
 * for the loss, and stops it. Data arrives while the test thread goes on, so counters are compared
 * after a wait or a stop. Requests(3) holds the stream starts and Requests(26) the sound requests.
 * Start is expected to return 0, a library error or the recorder's own refusal code, and the
 * monthly log gains one entry for each start that succeeded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

class LiveStream : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
        // asked for here before a device is opened.
        if (HasFatalFailure()) return;
        OpenDevice();
    }
    // Counts the successful starts by searching the log text for their fixed line. The log file is
    // named by local year and month, so the count covers the current month's file in this test's
    // log folder.
    int LogEntries() {
        ZuSystemTime now{};
        plat::LocalTime(&now);
        char name[32];
        zu::LogFileName(now.wYear, now.wMonth, name, sizeof name);
        std::string text = logs.Read(name);
        int n = 0;
        // The search text includes the line end and the two tabs after it, so the same words
        // inside another line are not counted.
        for (std::size_t at = text.find("Start a av realtime successed\n\t\t"); at != std::string::npos;
             at = text.find("Start a av realtime successed\n\t\t", at + 1))
            ++n;
        return n;
    }
};

TEST_F(LiveStream, RequestCarriesChannelMaskWordsAndTexts) {
    Sink sink;
    sink.channel = 5;
    sink.Register(device);
    ASSERT_EQ(0, Start(5, "first text", "second"));
    auto requests = sim.Requests(3);
    ASSERT_EQ(1u, requests.size());
    const sim::Request& r = requests[0];
    EXPECT_EQ(1u, r.BE32(0));
    EXPECT_EQ(104u, r.BE32(16));
    EXPECT_EQ(1u, r.BE32(20));
    EXPECT_EQ(16u, r.BE32(24));
    // Channel 5 is bit 5, 1 << 5 = 0x20, sent as a big-endian word, so the bit lies in the last of
    // the four bytes.
    const unsigned char mask[4] = {0x00, 0x00, 0x00, 0x20};
    EXPECT_EQ(0, std::memcmp(mask, r.raw.data() + 28, 4));
    EXPECT_EQ(0x11223344u, r.BE32(32));
    EXPECT_EQ(0x55667788u, r.BE32(36));
    EXPECT_EQ("first text", r.Text(40, 32));
    EXPECT_EQ("second", r.Text(72, 32));
    // The two texts fill bytes 40 to 71 and 72 to 103; whatever the request holds beyond them must
    // be zero.
    for (std::size_t i = 104; i < r.raw.size(); ++i) ASSERT_EQ(0, r.raw[i]) << i;
    EXPECT_TRUE(sink.WaitForBytes(1));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 5));
}

TEST_F(LiveStream, ChannelMasksOfEveryChannel) {
    for (int channel = 0; channel < CHANNEL_SLOTS; ++channel) {
        ASSERT_EQ(0, Start(channel)) << channel;
        // Requests pile up over the loop, so back() is the one just sent. Channel 4, for example,
        // must give 1 << 4 = 16.
        EXPECT_EQ(1u << channel, sim.Requests(3).back().BE32(28));
        ASSERT_EQ(0, ZU_DVR_NET_StopRealAV(device, channel));
    }
    EXPECT_EQ(ERR_INVALID_ARG, Start(17));
    EXPECT_EQ(ERR_INVALID_ARG, Start(-1));
}

// A text field has 32 bytes and must keep room for its terminating zero, so 31 characters are the
// longest text. Both fields are tried with one character too many, and neither refusal may send a
// request.
TEST_F(LiveStream, TextsOf31CharactersPassAnd32AreRefused) {
    const std::string t31(31, 'a'), t32(32, 'b');
    EXPECT_EQ(ERR_INVALID_ARG, Start(1, t32.c_str(), nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, Start(1, nullptr, t32.c_str()));
    EXPECT_FALSE(sim.Requests(3).size() > 0);
    ASSERT_EQ(0, Start(1, t31.c_str(), t31.c_str()));
    EXPECT_EQ(t31, sim.Requests(3).back().Text(40, 32));
    // Byte 71 is the last of the first text field and holds the terminator after 31 characters.
    EXPECT_EQ(0, sim.Requests(3).back().raw[40 + 31]);
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 1));
}

TEST_F(LiveStream, SecondStartIsRefusedAndStopOfAnIdleChannelToo) {
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(device, 2));
    ASSERT_EQ(0, Start(2));
    EXPECT_EQ(ERR_ALREADY_STARTED, Start(2));
    // The refused second start must not reach the recorder: one request is all it has seen.
    EXPECT_EQ(1u, sim.Requests(3).size());
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 2));
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(device, 2));
    EXPECT_EQ(1, LogEntries());
}

TEST_F(LiveStream, RefusalByTheRecorderLeavesTheChannelIdle) {
    sim::StreamScript refuse;
    refuse.refuseWith = 7;
    sim.ScriptStream(4, refuse);
    // Read before the start, which adds one connection; before + 1 therefore includes the stream's
    // own.
    const int before = sim.Accepted();
    // The recorder's refusal code comes back unchanged as the result of the start.
    EXPECT_EQ(7, Start(4));
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(device, 4));
    EXPECT_TRUE(sim.WaitForConnectionsClosed(before + 1, 5000));  // the stream connection is closed
    EXPECT_EQ(0, LogEntries());
}

// One way for the recorder to answer a start. The pieces, where given, must add up to packSize,
// because the handler copies them out of a buffer of that size.
struct ResponseCase {
    const char* name;
    std::vector<std::size_t> pieces;  // how the answer arrives; empty: one piece of packSize
    std::uint32_t packSize;
    int32_t result;
};
// googletest finds this by argument lookup and prints the case's name in messages instead of a
// dump of its bytes.
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }


// Two limits are probed from both sides. With the 8-byte head, a body of 491 makes 499 bytes and
// passes, while 492 makes 500 and fails. An answer of 16 bytes passes when it comes as 4 + 4 + 8
// in three reads, but fails as 2 + 2 + 4 + 8, which needs a fourth.
const ResponseCase kResponseCases[] = {
    {"Head8", {}, 8, 0},
    {"Body491", {}, 499, 0},
    {"Body492IsTooLong", {}, 500, ERR_RECEIVE},
    {"InThreeReads", {4, 4, 8}, 16, 0},
    {"NeedingFourReads", {2, 2, 4, 8}, 16, ERR_RECEIVE},
};

class LiveResponse : public LiveStream, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(LiveResponse, IsReadAsItArrives) {
    const ResponseCase c = GetParam();
    // The case is captured by value, so the handler keeps its own copy and does not depend on the
    // test's locals.
    sim.SetHandler(3, [c](sim::RecorderSim& s, sim::Connection& conn, const sim::Request&) {
        std::vector<unsigned char> answer(c.packSize, 0);
        auto head = sim::RecorderSim::RespHead(c.packSize, 0);
        std::copy(head.begin(), head.end(), answer.begin());
        if (c.pieces.empty()) {
            conn.WriteAll(answer);
        } else {
            std::size_t at = 0;
            for (std::size_t n : c.pieces) {
                conn.WriteAll(answer.data() + at, n);
                at += n;
                plat::SleepMs(60);  // apart, so that each piece is a read of its own
            }
        }
        // The connection stays open after the answer, so a receive error comes from the answer's
        // length or pieces and not from a closed connection.
        s.HoldUntilClosed(conn);
    });
    EXPECT_EQ(c.result, Start(0));
    // A stop succeeds exactly when the start did: a failed start must leave the channel idle.
    EXPECT_EQ(c.result == 0, ZU_DVR_NET_StopRealAV(device, 0) == 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, LiveResponse, ::testing::ValuesIn(kResponseCases),
                         [](const ::testing::TestParamInfo<ResponseCase>& i) { return std::string(i.param.name); });

TEST_F(LiveStream, FirstBytesInTheAnswersPacketReachTheCallback) {
    sim::StreamScript tenBytes;
    tenBytes.dropAfter = 10;  // sent in the same write as the answer, then the connection ends
    sim.ScriptStream(3, tenBytes);
    Sink sink;
    sink.channel = 3;
    sink.Register(device);
    ASSERT_EQ(0, Start(3));
    // The loss comes after the last byte, so once it is seen the count of 10 is final and can be
    // compared exactly.
    ASSERT_TRUE(sink.WaitForLoss());
    EXPECT_EQ(10u, sink.bytes.load());
    EXPECT_EQ(0u, sink.mismatches.load());
    EXPECT_EQ(0, sink.wrongArguments.load());
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 3));
}

TEST_F(LiveStream, LossIsReportedOnceThenStopThenStartAgain) {
    sim::StreamScript drop;
    drop.dropAfter = 100000;
    sim.ScriptStream(6, drop);
    Sink sink;
    sink.channel = 6;
    sink.Register(device);
    ASSERT_EQ(0, Start(6));
    ASSERT_TRUE(sink.WaitForLoss());
    EXPECT_EQ(100000u, sink.bytes.load());
    EXPECT_EQ(0u, sink.mismatches.load());
    EXPECT_EQ(ERR_ALREADY_STARTED, Start(6));  // lost is not idle
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 6));
    EXPECT_EQ(1, sink.lost.load());

    // The default script replaces the dropping one, and the sink's position goes back to 0 because
    // a new start streams the pattern from its beginning. The loss counter is left alone, so the
    // later check for 1 covers both runs.
    sim.ScriptStream(6, sim::StreamScript{});
    sink.ownPosition.store(0);
    sink.bytes.store(0);
    ASSERT_EQ(0, Start(6));
    EXPECT_TRUE(sink.WaitForBytes(50000));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 6));
    EXPECT_EQ(0u, sink.mismatches.load());
    EXPECT_EQ(1, sink.lost.load());  // a stop reports no loss
    // Two starts succeeded; the one refused with ERR_ALREADY_STARTED in between left no entry.
    EXPECT_EQ(2, LogEntries());
}

TEST_F(LiveStream, StreamSoundNeedsARunningStreamAndCarriesItsIdentifiers) {
    EXPECT_EQ(ERR_STREAM_NOT_STARTED, ZU_DVR_NET_OpenStreamSound(device, 8));
    EXPECT_EQ(ERR_STREAM_NOT_STARTED, ZU_DVR_NET_CloseStreamSound(device, 8));
    EXPECT_TRUE(sim.Requests(26).empty());

    ASSERT_EQ(0, Start(8));
    EXPECT_EQ(0, ZU_DVR_NET_OpenStreamSound(device, 8));
    EXPECT_EQ(0, ZU_DVR_NET_CloseStreamSound(device, 8));
    // From here the recorder answers sound requests with 5. The third request is still sent, and
    // the code is handed to the caller.
    sim.SetSoundAnswer(5);
    EXPECT_EQ(5, ZU_DVR_NET_OpenStreamSound(device, 8));
    auto sound = sim.Requests(26);
    ASSERT_EQ(3u, sound.size());
    for (const sim::Request& r : sound) {
        EXPECT_EQ(84u, r.BE32(16));
        EXPECT_EQ(sim::RecorderSim::StreamId1(8), r.LE32(20));
        EXPECT_EQ(sim::RecorderSim::StreamId2(1), r.LE32(24));
        for (std::size_t i = 32; i < r.raw.size(); ++i) ASSERT_EQ(0, r.raw[i]) << i;
    }
    // The word at 28 tells the two requests apart: 0 opens the sound and 1 closes it.
    EXPECT_EQ(0u, sound[0].LE32(28));
    EXPECT_EQ(1u, sound[1].LE32(28));

    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 8));
    EXPECT_EQ(ERR_STREAM_NOT_STARTED, ZU_DVR_NET_OpenStreamSound(device, 8));
    EXPECT_EQ(ERR_NOT_SUPPORTED, ZU_DVR_NET_SetStreamVolume(device, 8, 100));
}

TEST_F(LiveStream, NewCallbackTakesOverWhileStreaming) {
    std::atomic<std::uint64_t> position{0};
    Sink first, second;
    first.channel = second.channel = 9;
    // Both sinks check against one shared position, since the second takes over in the middle of
    // the pattern and could not know where the first left off.
    first.position = second.position = &position;
    first.Register(device);
    ASSERT_EQ(0, Start(9));
    ASSERT_TRUE(first.WaitForBytes(20000));
    second.Register(device);
    const std::uint64_t atSwitch = first.bytes.load();
    ASSERT_TRUE(second.WaitForBytes(20000));
    // The count is read after the switch, yet a block already received may still go to the old
    // callback, so one buffer more is allowed.
    EXPECT_LE(first.bytes.load(), atSwitch + RECV_BUFFER_SIZE);  // at most the block in hand
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 9));
    EXPECT_EQ(0u, first.mismatches.load() + second.mismatches.load());
    EXPECT_EQ(position.load(), first.bytes.load() + second.bytes.load());
}

// Another thread keeps changing the callback while the channel starts and
// stops: no registration may reach a connection object that a stop frees,
// nor a start take half of a change.
TEST_F(LiveStream, CallbackChangesRaceNeitherStartNorStop) {
    std::atomic<std::uint64_t> position{0};
    Sink first, second;
    first.channel = second.channel = 10;
    first.position = second.position = &position;
    // Set by hand, as this test registers through the library call itself and not through
    // Sink::Register.
    first.expectedDevice = second.expectedDevice = device;
    std::atomic<bool> done{false};
    std::thread changer([&] {
        while (!done.load())
            for (Sink* s : {&first, &second})
                ZU_DVR_NET_SetRealDataCallBack(device, 10, reinterpret_cast<ZuUserWord>(s), &Sink::Callback);
    });
    for (int i = 0; i < 20; ++i) {
        position.store(0);  // every start streams the pattern from its beginning
        ASSERT_EQ(0, Start(10));
        EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(device, 10));
    }
    // The counters are read after the join, when the thread can no longer switch sinks.
    done.store(true);
    changer.join();
    EXPECT_EQ(0u, first.mismatches.load() + second.mismatches.load());
    EXPECT_EQ(0, first.wrongArguments.load() + second.wrongArguments.load());
}

// Streams every channel of each device at once and checks every byte.
void StreamAllChannels(std::vector<sim::RecorderSim*> recorders, std::vector<DeviceHandle> devices) {
    // Held by pointer so that each sink keeps its address while the vector grows; the callbacks
    // find their sink through it.
    std::vector<std::unique_ptr<Sink>> sinks;
    for (std::size_t d = 0; d < devices.size(); ++d)
        for (int ch = 0; ch < CHANNEL_SLOTS; ++ch) {
            sinks.push_back(std::make_unique<Sink>());
            sinks.back()->channel = ch;
            sinks.back()->Register(devices[d]);
        }
    for (DeviceHandle d : devices)
        for (int ch = 0; ch < CHANNEL_SLOTS; ++ch)
            ASSERT_EQ(0, ZU_DVR_NET_StartRealAV(d, 0, ch, 0, 0, 1, 2, nullptr, nullptr)) << ch;
    // Waiting until each recorder has all its channels active proves that the streams really
    // overlap before any of them is stopped.
    for (sim::RecorderSim* r : recorders) EXPECT_TRUE(r->WaitForActiveStreams(CHANNEL_SLOTS, 5000));
    for (auto& s : sinks) EXPECT_TRUE(s->WaitForBytes(64 * 1024)) << s->channel;
    for (DeviceHandle d : devices)
        for (int ch = 0; ch < CHANNEL_SLOTS; ++ch) EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(d, ch));
    // Checked after all the stops, so that a loss wrongly reported by a stop would be counted too.
    for (auto& s : sinks) {
        EXPECT_EQ(0u, s->mismatches.load()) << s->channel;
        EXPECT_EQ(0, s->lost.load());
        EXPECT_EQ(0, s->wrongArguments.load());
    }
    for (sim::RecorderSim* r : recorders) EXPECT_TRUE(r->WaitForActiveStreams(0, 5000));
}

TEST_F(LiveStream, SeventeenChannelsOfOneDevice) {
    StreamAllChannels({&sim}, {device});
    EXPECT_EQ(CHANNEL_SLOTS, LogEntries());
}

TEST_F(LiveStream, SeveralDevicesAtOnce) {
    sim::RecorderSim second, third;
    for (sim::RecorderSim* r : {&second, &third}) {
        r->AddUser(kUser, kPassword, 11);
        ASSERT_TRUE(r->Start());
    }
    DeviceHandle d2 = Open(second), d3 = Open(third);
    ASSERT_NE(nullptr, d2);
    ASSERT_NE(nullptr, d3);
    StreamAllChannels({&sim, &second, &third}, {device, d2, d3});
    // The test opened these two devices itself and closes them while their recorders still exist.
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(d2));
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(d3));
}

TEST_F(LiveStream, CloseWhileAllChannelsStreamEndsThemAll) {
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int ch = 0; ch < CHANNEL_SLOTS; ++ch) {
        sinks.push_back(std::make_unique<Sink>());
        sinks.back()->channel = ch;
        sinks.back()->Register(device);
        ASSERT_EQ(0, Start(ch));
    }
    // Each channel must have delivered something first, so that the close meets running streams
    // and not ones still starting.
    for (auto& s : sinks) ASSERT_TRUE(s->WaitForBytes(1));
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
    device = nullptr;
    // Taken right after the close returns. From then on no callback may run, so the counts must be
    // the same after the pause below.
    std::vector<int> callsAtClose;
    for (auto& s : sinks) callsAtClose.push_back(s->calls.load());
    EXPECT_TRUE(sim.WaitForActiveStreams(0, 5000));
    plat::SleepMs(50);  // a receive thread left running would call back by now
    for (std::size_t i = 0; i < sinks.size(); ++i) {
        EXPECT_EQ(callsAtClose[i], sinks[i]->calls.load());
        EXPECT_EQ(0, sinks[i]->lost.load());
        EXPECT_EQ(0u, sinks[i]->mismatches.load());
    }
}

}  // namespace
