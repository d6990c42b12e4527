// The socket toolkit: a connect within its limit, sends that no peer can
// hold longer than one wait or the deadline, and the deadline itself.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/deadline.h"
#include "platform/net.h"
#include "platform/thread.h"
#include "sim/server/loopback.h"
#include "support/scripted_peer.h"
#include "support/stalled_peer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Turns dotted text into the 32-bit address that MakeAddr takes.
std::uint32_t Nbo(const char* dotted) {
    std::uint32_t a = 0;
    plat::ParseIPv4(dotted, &a);
    return a;
}

// A connected socket of the toolkit, or kInvalidSocket.
template <class Peer>
plat::SocketHandle ConnectTo(const Peer& peer) {
    // Non-blocking, so that the connect and later sends and receives can be ended by a time limit.
    plat::SocketHandle s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    if (plat::ConnectWithin(s, plat::MakeAddr(Nbo(peer.Address()), static_cast<std::uint16_t>(peer.Port())), 10000,
                            plat::Deadline::Never()) != plat::IoOutcome::Done) {
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    // The caller owns the socket and has to close it.
    return s;
}

// A listener whose backlog is full and which never accepts: further
// connects go unanswered, as to a host that is not there.
struct BlackHole {
    plat::SocketHandle listener = plat::TcpSocket();
    std::vector<plat::SocketHandle> fillers;
    plat::SockAddrV4 at{};
    BlackHole() {
        plat::NetStartup();
        // Port 0 lets the system choose a free port; LocalAddr below reads back which one it was.
        plat::BindAddr(listener, plat::MakeAddr(Nbo(sim::PickLoopbackAddress(0).c_str()), 0));
        plat::Listen(listener, 0);
        plat::LocalAddr(listener, &at);
        // These connects take up the places in the queue. Their results are not looked at, since
        // some of them are meant to stay unanswered.
        for (int i = 0; i < 4; ++i) {
            plat::SocketHandle s = plat::TcpSocket();
            plat::SetNonBlocking(s, true);
            plat::StartConnect(s, at);
            fillers.push_back(s);
        }
        // Gives the connects time to take their places before a test relies on the full queue.
        plat::SleepMs(100);
    }
    // Once the listener is closed, its port refuses connects instead of leaving them unanswered.
    // Two tests use this to get a port where nothing listens.
    ~BlackHole() {
        for (plat::SocketHandle s : fillers) plat::CloseSocket(s);
        plat::CloseSocket(listener);
    }
};

// The clock starts when the object is made, so it belongs right before the call being timed. The
// unsigned difference stays correct when the tick count wraps.
struct Elapsed {
    std::uint32_t start = plat::TickMs();
    std::uint32_t Ms() const { return plat::TickMs() - start; }
};

TEST(Deadline, NeverLeavesEveryWaitAsItIsAndABoundCutsThem) {
    plat::Deadline never = plat::Deadline::Never();
    EXPECT_FALSE(never.Bounded());
    EXPECT_FALSE(never.Expired());
    // Cap returns the shorter of the given wait and the time left. Without a bound the wait comes
    // back unchanged, even when it is forever.
    EXPECT_EQ(5000, never.Cap(5000));
    EXPECT_EQ(plat::Deadline::kForever, never.Cap(plat::Deadline::kForever));

    plat::Deadline soon = plat::Deadline::InMs(200);
    EXPECT_TRUE(soon.Bounded());
    // At most 200 rather than exactly 200, because time passes between setting the deadline and
    // asking.
    EXPECT_LE(soon.Cap(5000), 200);
    EXPECT_LE(soon.Cap(plat::Deadline::kForever), 200);
    // A wait shorter than the time left is not stretched to the deadline.
    EXPECT_EQ(10, soon.Cap(10));
    EXPECT_EQ(soon.LeftMs(), never.Sooner(soon).LeftMs());
    // Sooner picks the nearer end whichever side it is on; above, the unbounded deadline gave way
    // to the bounded one.
    EXPECT_LE(plat::Deadline::InMs(5000).Sooner(soon).LeftMs(), 200);

    plat::Deadline now = plat::Deadline::InMs(0);
    EXPECT_TRUE(now.Expired());
    // An expired deadline cuts a wait to 0, not to a negative number that could be taken for
    // forever.
    EXPECT_EQ(0, now.Cap(5000));
}

TEST(ConnectWithin, ConnectsRefusesAndGivesUpAtItsLimitOrTheDeadline) {
    test::SilentPeer peer;
    plat::SocketHandle s = ConnectTo(peer);
    ASSERT_NE(plat::kInvalidSocket, s);
    plat::CloseSocket(s);

    // Nothing listens on a port once its listener is gone.
    plat::SockAddrV4 closed{};
    {
        BlackHole gone;
        // The address outlives the listener, which is closed at the end of this block.
        closed = gone.at;
    }
    s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    int error = 0;
    // A refusal is Failed with an error code and must not be confused with a limit that ran out.
    EXPECT_EQ(plat::IoOutcome::Failed, plat::ConnectWithin(s, closed, 10000, plat::Deadline::Never(), &error));
    EXPECT_NE(0, error);
    plat::CloseSocket(s);

    BlackHole hole;
    // The first round has a 300 ms limit and no deadline, the second a 10 s limit and a deadline
    // of 300 ms. Either one has to end the connect.
    for (bool byDeadline : {false, true}) {
        s = plat::TcpSocket(plat::SocketMode::NonBlocking);
        Elapsed t;
        plat::IoOutcome o = byDeadline ? plat::ConnectWithin(s, hole.at, 10000, plat::Deadline::InMs(300))
                                       : plat::ConnectWithin(s, hole.at, 300, plat::Deadline::Never());
        EXPECT_EQ(plat::IoOutcome::TimedOut, o) << byDeadline;
        EXPECT_GE(t.Ms(), 250u);
        // Far below the 10 s limit, so in the second round it was the deadline that ended the
        // wait.
        EXPECT_LT(t.Ms(), 3000u);
        plat::CloseSocket(s);
    }
}

// The request that goes with the connect: whole and in order (one larger
// than the socket takes at once included), and each failure told as the
// connect's or the sending's.
TEST(ConnectAndSend, SendsTheRequestAndTellsWhichStepEnded) {
    Bytes big(4u << 20);
    // The bytes follow a pattern, so lost or reordered pieces change the comparison: byte 20 is
    // 260 cut to 8 bits, which is 4.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 13);
    std::atomic<bool> done{false};
    Bytes received;
    test::ScriptedPeer peer([&](sim::Connection& c) {
        Bytes all(3 + big.size());
        if (c.ReadExact(all.data(), all.size())) received = all;
        // Set after received is written, so the test may read received once it sees this. It is
        // also set when the read fails, which keeps the test from waiting forever.
        done = true;
    });
    const plat::ConstBuffer parts[2] = {{"abc", 3}, {big.data(), big.size()}};
    const plat::SockAddrV4 to = plat::MakeAddr(Nbo(peer.Address()), static_cast<std::uint16_t>(peer.Port()));
    bool connected = false;
    // Starts at -1 so that the 0 expected after success must have been written by the call.
    int error = -1;
    plat::SocketHandle s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    EXPECT_EQ(plat::IoOutcome::Done,
              plat::ConnectAndSend(s, to, 10000, parts, 2, 5000, plat::Deadline::Never(), &connected, &error));
    EXPECT_TRUE(connected);
    EXPECT_EQ(0, error);
    while (!done) plat::SleepMs(5);
    Bytes expected(3 + big.size());
    std::memcpy(expected.data(), "abc", 3);
    std::memcpy(expected.data() + 3, big.data(), big.size());
    EXPECT_EQ(expected, received);
    plat::CloseSocket(s);

    plat::SockAddrV4 closed{};
    {
        BlackHole gone;
        closed = gone.at;
    }
    s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    EXPECT_EQ(plat::IoOutcome::Failed,
              plat::ConnectAndSend(s, closed, 10000, parts, 1, 5000, plat::Deadline::Never(), &connected, &error));
    // The flag was true after the first connect, so false here shows that the call sets it on
    // failure too.
    EXPECT_FALSE(connected);
    EXPECT_NE(0, error);
    plat::CloseSocket(s);

    BlackHole hole;
    for (bool byDeadline : {false, true}) {
        s = plat::TcpSocket(plat::SocketMode::NonBlocking);
        Elapsed t;
        // Set to true before each round, so a false afterwards comes from the call and not from an
        // earlier round.
        connected = true;
        plat::IoOutcome o =
            byDeadline ? plat::ConnectAndSend(s, hole.at, 10000, parts, 1, 5000, plat::Deadline::InMs(300), &connected)
                       : plat::ConnectAndSend(s, hole.at, 300, parts, 1, 5000, plat::Deadline::Never(), &connected);
        EXPECT_EQ(plat::IoOutcome::TimedOut, o) << byDeadline;
        EXPECT_FALSE(connected);
        EXPECT_GE(t.Ms(), 250u);
        EXPECT_LT(t.Ms(), 3000u);
        plat::CloseSocket(s);
    }

    // A peer that takes the connect but stops reading ends the sending.
    test::SilentPeer silent;
    // 32 MiB is meant to be more than the sockets' buffers take, so the sending has to stall.
    const Bytes lots(32u << 20, 0x5A);
    const plat::ConstBuffer all[1] = {{lots.data(), lots.size()}};
    s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    Elapsed t;
    EXPECT_EQ(plat::IoOutcome::TimedOut,
              plat::ConnectAndSend(s, plat::MakeAddr(Nbo(silent.Address()), static_cast<std::uint16_t>(silent.Port())),
                                   10000, all, 1, 400, plat::Deadline::Never(), &connected));
    // Together with TimedOut this tells that the connect succeeded and the sending ran out of
    // time.
    EXPECT_TRUE(connected);
    EXPECT_GE(t.Ms(), 350u);
    // Half of the 10 s allowed for the connect, so it was the 400 ms wait for room that ended the
    // call.
    EXPECT_LT(t.Ms(), 5000u);
    plat::CloseSocket(s);
}

TEST(SendAll, PiecesArriveInOrderAsOneStream) {
    std::atomic<bool> done{false};
    Bytes received;
    test::ScriptedPeer peer([&](sim::Connection& c) {
        // The 3 bytes of the first send and the 70000 of the second arrive as one run, with no
        // border between the calls.
        Bytes all(3 + 70000);
        if (c.ReadExact(all.data(), all.size())) received = all;
        done = true;
    });
    plat::SocketHandle s = ConnectTo(peer);
    ASSERT_NE(plat::kInvalidSocket, s);
    Bytes big(70000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    // The empty piece in the middle must neither end the send nor count as a failure.
    const plat::ConstBuffer parts[3] = {{"ab", 2}, {"", 0}, {"c", 1}};
    const plat::ConstBuffer more[1] = {{big.data(), big.size()}};
    EXPECT_EQ(plat::IoOutcome::Done, plat::SendAll(s, parts, 3, 5000, plat::Deadline::Never()));
    EXPECT_EQ(plat::IoOutcome::Done, plat::SendAll(s, more, 1, 5000, plat::Deadline::Never()));
    while (!done) plat::SleepMs(5);
    Bytes expected{'a', 'b', 'c'};
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(expected, received);
    plat::CloseSocket(s);
}

// A peer that stops reading holds a send for one wait, or until the
// deadline, and no longer, however much is left to send.
TEST(SendAll, APeerThatStopsReadingEndsTheSendWithinOneWait) {
    test::SilentPeer peer;
    const Bytes lots(32u << 20, 0x5A);
    // Each round makes its own connection to the same peer. In the deadline round the wait itself
    // is forever, so only the deadline can end the send.
    for (bool byDeadline : {false, true}) {
        plat::SocketHandle s = ConnectTo(peer);
        ASSERT_NE(plat::kInvalidSocket, s);
        Elapsed t;
        plat::IoOutcome o = byDeadline
                                ? plat::SendAll(s, lots.data(), lots.size(), plat::Deadline::kForever,
                                                plat::Deadline::InMs(400))
                                : plat::SendAll(s, lots.data(), lots.size(), 400, plat::Deadline::Never());
        EXPECT_EQ(plat::IoOutcome::TimedOut, o) << byDeadline;
        EXPECT_GE(t.Ms(), 350u);
        EXPECT_LT(t.Ms(), 5000u);
        plat::CloseSocket(s);
    }
}

TEST(RecvSome, WaitsWithinItsLimitAndTheDeadlineAndTellsAnEnd) {
    test::ScriptedPeer peer([](sim::Connection& c) {
        // The peer stays silent until it gets the 'q', which lets the two waits below run out
        // first.
        unsigned char one = 0;
        if (c.ReadExact(&one, 1) && one == 'q') c.WriteAll("reply", 5);
    });
    plat::SocketHandle s = ConnectTo(peer);
    ASSERT_NE(plat::kInvalidSocket, s);
    unsigned char buffer[16];
    // Starts at 99 so that the 0 expected after a timeout must have been written by the call.
    std::size_t got = 99;
    // A timeout leaves the connection usable: the same socket sends and receives after both
    // rounds.
    for (bool byDeadline : {false, true}) {
        Elapsed t;
        plat::IoOutcome o = byDeadline ? plat::RecvSome(s, buffer, sizeof buffer, 10000, plat::Deadline::InMs(200), &got)
                                       : plat::RecvSome(s, buffer, sizeof buffer, 200, plat::Deadline::Never(), &got);
        EXPECT_EQ(plat::IoOutcome::TimedOut, o);
        EXPECT_EQ(0u, got);
        EXPECT_GE(t.Ms(), 150u);
        EXPECT_LT(t.Ms(), 3000u);
    }
    ASSERT_EQ(plat::IoOutcome::Done, plat::SendAll(s, "q", 1, 1000, plat::Deadline::Never()));
    std::size_t total = 0;
    // TCP may deliver the 5 bytes in several pieces, so each receive continues where the last one
    // stopped.
    while (total < 5) {
        ASSERT_EQ(plat::IoOutcome::Done,
                  plat::RecvSome(s, buffer + total, sizeof buffer - total, 5000, plat::Deadline::Never(), &got));
        total += got;
    }
    EXPECT_EQ(0, std::memcmp("reply", buffer, 5));
    // The peer's function returns after the reply and its connection ends. That is told as Closed,
    // not as a successful receive of 0 bytes.
    EXPECT_EQ(plat::IoOutcome::Closed, plat::RecvSome(s, buffer, sizeof buffer, 5000, plat::Deadline::Never(), &got));
    plat::CloseSocket(s);
}

}  // namespace
