/*
 * Runs a DevSocket against a scripted peer that plays the recorder, and checks connecting,
 * delivery, loss and stopping. The socket's receive thread hands data to Sink::Callback, which
 * stores it under a mutex while the test thread polls or waits on an event. Address, type and sink
 * are set before Connect, and StartReceiving comes last. Peer scripts that must not look like a
 * closing recorder keep their connection open until the test is done.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "sdk/device/dev_socket.h"
#include "support/scripted_peer.h"

using namespace zu;

namespace {

// Collects what a receive thread delivers.
struct Sink {
    // Guards the bytes and counters, which the receive thread writes while the test thread reads
    // them.
    std::mutex m;
    std::vector<unsigned char> bytes;
    int lostCount = 0;
    int calls = 0;
    plat::Event lost{true, false};

    static void ZU_STDCALL Callback(DeviceHandle, int32_t, int32_t kind, unsigned char* data, int32_t length,
                                    ZuUserWord context) {
        // The context word is the Sink address given to SetSink, so the sink has to outlive the
        // receiving; the tests declare it before the socket for that reason.
        auto* self = reinterpret_cast<Sink*>(context);
        std::lock_guard<std::mutex> g(self->m);
        ++self->calls;
        EXPECT_EQ(DATA_KIND_STREAM, kind);
        // The length doubles as the loss signal, so it is tested before it is used as the end of a
        // data range.
        if (length == STREAM_LOST) {
            ++self->lostCount;
            self->lost.Set();
        } else {
            self->bytes.insert(self->bytes.end(), data, data + length);
        }
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> g(m);
        return bytes.size();
    }
};

// With seed 1 the bytes run 1, 32, 63 and so on. As 31 is odd, the sequence repeats only after 256
// bytes, so a missing byte shifts everything behind it and shows in a comparison.
std::vector<unsigned char> Pattern(std::size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
    return v;
}

// Gives up silently after the time limit, so the caller has to check the condition again itself.
void WaitFor(const std::function<bool()>& done, std::uint32_t ms = 10000) {
    // Elapsed time is an unsigned difference, which stays right when the tick counter wraps.
    std::uint32_t start = plat::TickMs();
    while (!done() && plat::TickMs() - start < ms) plat::SleepMs(5);
}

void Prepare(DevSocket& s, const test::ScriptedPeer& peer, Sink& sink) {
    s.SetAddress(peer.Address(), peer.Port());
    s.SetType(DEVICE_TYPE_RECORDER, 0);
    s.SetSink(reinterpret_cast<ZuUserWord>(&sink), &Sink::Callback);
    ASSERT_TRUE(s.Connect());
}

}  // namespace

TEST(DevSocketConnect, RefusesPortZeroAndBadAddressWithoutASocket) {
    DevSocket a;
    a.SetAddress("127.0.0.1", 0);
    EXPECT_FALSE(a.Connect());
    EXPECT_TRUE(a.NeverConnected());
    DevSocket b;
    b.SetAddress("999.1.1.1", 80);
    EXPECT_FALSE(b.Connect());
    EXPECT_TRUE(b.NeverConnected());
}

TEST(DevSocketConnect, AddressIsCutTo23Characters) {
    DevSocket s;
    s.SetAddress("123456789012345678901234567890", 1);
    EXPECT_EQ(23u, std::strlen(s.Address()));
}

TEST(DevSocketConnect, CloseTwiceIsHarmless) {
    test::ScriptedPeer peer([](sim::Connection& c) { unsigned char b[1]; c.ReadSome(b, 1, 2000); });
    DevSocket s;
    s.SetAddress(peer.Address(), peer.Port());
    ASSERT_TRUE(s.Connect());
    EXPECT_TRUE(s.Close());
    EXPECT_TRUE(s.Close());
    EXPECT_FALSE(s.IsConnected());
}

TEST(DevSocketStream, BlocksOfEverySizeArriveUnchangedAndInOrder) {
    std::vector<unsigned char> all;
    for (std::size_t n : {1u, 7u, 1000u, 65536u, 102400u, 3u}) {
        auto p = Pattern(n, static_cast<unsigned>(n));
        all.insert(all.end(), p.begin(), p.end());
    }
    plat::Event sent(true, false);
    test::ScriptedPeer peer([&](sim::Connection& c) {
        // The six blocks go out as one run of 168947 bytes. TCP keeps no block borders, so only
        // the joined bytes can be compared, not the callback's cuts.
        c.WriteAll(all);
        sent.Set();
        unsigned char b[1];
        c.ReadSome(b, 1, 10000);  // stay open until the client goes
    });
    Sink sink;
    DevSocket s;
    Prepare(s, peer, sink);
    ASSERT_EQ(0, s.StartReceiving());
    WaitFor([&] { return sink.Size() >= all.size(); });
    EXPECT_TRUE(s.StopReceiving());
    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(all, sink.bytes);
    EXPECT_EQ(0, sink.lostCount);
}

TEST(DevSocketStream, RecorderClosingIsReportedOnceAsLost) {
    test::ScriptedPeer peer([](sim::Connection& c) { c.WriteAll(Pattern(100, 1)); });
    Sink sink;
    DevSocket s;
    Prepare(s, peer, sink);
    const std::uint32_t start = plat::TickMs();
    ASSERT_EQ(0, s.StartReceiving());
    ASSERT_TRUE(sink.lost.Wait(5000));
    EXPECT_GE(plat::TickMs() - start, 100u);  // eleven empty receives, 10 ms apart
    // Leaves time for a wrong second loss report to arrive before the count is read.
    plat::SleepMs(50);
    // The thread has already ended by itself, yet this first stop still returns true.
    EXPECT_TRUE(s.StopReceiving());
    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(1, sink.lostCount);
    EXPECT_EQ(100u, sink.bytes.size());
    EXPECT_FALSE(s.IsConnected());
}

TEST(DevSocketStream, SilentRecorderIsLostAfterFiveSeconds) {
    plat::Event done(true, false);
    test::ScriptedPeer peer([&](sim::Connection&) { done.Wait(20000); });
    Sink sink;
    DevSocket s;
    Prepare(s, peer, sink);
    std::uint32_t start = plat::TickMs();
    ASSERT_EQ(0, s.StartReceiving());
    ASSERT_TRUE(sink.lost.Wait(15000));
    // Allows 100 ms of timer slack below the five seconds.
    EXPECT_GE(plat::TickMs() - start, 4900u);
    s.StopReceiving();
    // Releases the peer's script, which would otherwise hold on for up to 20 s.
    done.Set();
    EXPECT_EQ(1, sink.lostCount);
}

TEST(DevSocketStream, StopWhileWaitingIsPromptAndReportsNoLoss) {
    plat::Event done(true, false);
    test::ScriptedPeer peer([&](sim::Connection&) { done.Wait(20000); });
    Sink sink;
    DevSocket s;
    Prepare(s, peer, sink);
    ASSERT_EQ(0, s.StartReceiving());
    plat::SleepMs(100);  // let the thread sit in its 5 s wait
    std::uint32_t start = plat::TickMs();
    EXPECT_TRUE(s.StopReceiving());
    // Far below the 5 s receive wait, so the stop must have cut that wait short.
    EXPECT_LT(plat::TickMs() - start, 2000u);
    EXPECT_FALSE(s.StopReceiving());
    done.Set();
    EXPECT_EQ(0, sink.lostCount);
}

TEST(DevSocketStream, NewCallbackTakesOverWithoutRestart) {
    plat::Event more(true, false);
    test::ScriptedPeer peer([&](sim::Connection& c) {
        c.WriteAll(Pattern(10, 1));
        more.Wait(10000);
        c.WriteAll(Pattern(20, 2));
        unsigned char b[1];
        c.ReadSome(b, 1, 10000);
    });
    Sink first, second;
    DevSocket s;
    Prepare(s, peer, first);
    ASSERT_EQ(0, s.StartReceiving());
    // All ten bytes must be in before the switch, or late ones would reach the second sink.
    WaitFor([&] { return first.Size() == 10; });
    s.SetSink(reinterpret_cast<ZuUserWord>(&second), &Sink::Callback);
    more.Set();
    WaitFor([&] { return second.Size() == 20; });
    s.StopReceiving();
    EXPECT_EQ(10u, first.Size());
    EXPECT_EQ(20u, second.Size());
}

TEST(DevSocketStream, OtherDeviceTypesGetNoDataAndNoLoss) {
    test::ScriptedPeer peer([](sim::Connection& c) { c.WriteAll(Pattern(100, 1)); });
    Sink sink;
    DevSocket s;
    Prepare(s, peer, sink);
    s.SetType(0, 0);
    ASSERT_EQ(0, s.StartReceiving());
    // Well beyond the roughly 100 ms after which a recorder's closing is reported as lost.
    plat::SleepMs(300);
    EXPECT_TRUE(s.StopReceiving());
    // The counter covers data and loss reports alike, so zero rules out both.
    EXPECT_EQ(0, sink.calls);
}
