// The socket wait: ended by a shutdown from another thread at once, also
// with a second wait on the same socket; readiness that lasts until the bytes
// are read; and a wait with nothing arriving that costs no calls meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/deadline.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "support/stalled_peer.h"

namespace {

template <class Peer>
plat::SocketHandle ConnectTo(const Peer& peer) {
    std::uint32_t addr = 0;
    plat::ParseIPv4(peer.Address(), &addr);
    plat::SocketHandle s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    if (plat::ConnectWithin(s, plat::MakeAddr(addr, static_cast<std::uint16_t>(peer.Port())), 10000,
                            plat::Deadline::Never()) != plat::IoOutcome::Done) {
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    return s;
}

struct Waiter {
    plat::SocketHandle socket = plat::kInvalidSocket;
    plat::Event started{true, false};
    std::atomic<int> result{-2};
    std::atomic<std::uint32_t> tookMs{0};
    plat::Thread thread;
    bool Start() {
        return thread.Start(
            [](void* p) -> unsigned {
                auto* w = static_cast<Waiter*>(p);
                w->started.Set();
                const std::uint32_t t0 = plat::TickMs();
                w->result = plat::WaitReadyMs(w->socket, 30000, plat::WaitMode::Read);
                w->tookMs = plat::TickMs() - t0;
                return 0;
            },
            this);
    }
};

TEST(SocketWait, AShutdownEndsEveryWaitOnTheSocketAndEachLaterOne) {
    plat::NetStartup();
    // One wait, and two at once on the same socket.
    for (int waiters : {1, 2}) {
        test::SilentPeer peer;
        plat::SocketHandle s = ConnectTo(peer);
        ASSERT_NE(plat::kInvalidSocket, s);
        std::vector<std::unique_ptr<Waiter>> ws;
        for (int i = 0; i < waiters; ++i) {
            ws.push_back(std::make_unique<Waiter>());
            ws.back()->socket = s;
            ASSERT_TRUE(ws.back()->Start());
        }
        for (auto& w : ws) ASSERT_TRUE(w->started.Wait(10000));
        ASSERT_EQ(0, plat::ShutdownBoth(s));
        for (auto& w : ws) {
            w->thread.Join();
            EXPECT_EQ(1, w->result.load()) << waiters;
            // Far inside the 30 s the wait was given.
            EXPECT_LT(w->tookMs.load(), 5000u) << waiters;
        }
        EXPECT_EQ(1, plat::WaitReadyMs(s, 30000, plat::WaitMode::Read));
        EXPECT_EQ(1, plat::WaitReadyMs(s, 30000, plat::WaitMode::Write));
        plat::CloseSocket(s);
    }
}

TEST(SocketWait, ReadinessLastsUntilTheBytesAreReadAndAnEndForGood) {
    plat::NetStartup();
    test::ScriptedPeer peer([](sim::Connection& c) {
        c.WriteAll("hello", 5);
        unsigned char go = 0;
        c.ReadExact(&go, 1, 10000);  // then the peer closes
    });
    plat::SocketHandle s = ConnectTo(peer);
    ASSERT_NE(plat::kInvalidSocket, s);
    ASSERT_EQ(1, plat::WaitReadyMs(s, 10000, plat::WaitMode::Read));
    // Not read yet: still ready, without waiting.
    EXPECT_EQ(1, plat::WaitReadyMs(s, 0, plat::WaitMode::Read));
    EXPECT_EQ(1, plat::WaitReadyMs(s, 10000, plat::WaitMode::Write));
    EXPECT_EQ(1, plat::WaitReadyMs(s, 10000, plat::WaitMode::Read));
    char got[8] = {};
    std::size_t have = 0;
    while (have < 5) {
        ASSERT_EQ(1, plat::WaitReadyMs(s, 10000, plat::WaitMode::Read));
        const long n = plat::Recv(s, got + have, sizeof got - have);
        ASSERT_GT(n, 0);
        have += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(std::string("hello"), std::string(got, have));
    EXPECT_EQ(0, plat::WaitReadyMs(s, 50, plat::WaitMode::Read));
    ASSERT_EQ(1, plat::Send(s, "x", 1));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(1, plat::WaitReadyMs(s, 10000, plat::WaitMode::Read)) << i;
        EXPECT_EQ(0, plat::Recv(s, got, sizeof got)) << i;
    }
    plat::CloseSocket(s);
}

// Voluntary context switches of the calling thread where the system shows
// them; -1 elsewhere.  (Under Wine the file would be opened by the Wine
// server, and describe the server's thread.)
long OwnSwitches() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(status, line)) {
        if (line.compare(0, 16, "Name:\twineserver") == 0) return -1;
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Each call a wait makes while it waits costs a switch (and under Wine a
// request to its server): a wait that looked every few milliseconds made
// dozens in this time.  Under Wine, bench/scale.sh shows the server's CPU.
TEST(SocketWait, AWaitWithNothingArrivingMakesNoCallsMeanwhile) {
    plat::NetStartup();
    if (OwnSwitches() < 0) GTEST_SKIP() << "no per-thread switch count on this system";
    test::SilentPeer peer;
    plat::SocketHandle s = ConnectTo(peer);
    ASSERT_NE(plat::kInvalidSocket, s);
    const long before = OwnSwitches();
    EXPECT_EQ(0, plat::WaitReadyMs(s, 600, plat::WaitMode::Read));
    const long during = OwnSwitches() - before;
    EXPECT_LT(during, 12);
    plat::CloseSocket(s);
}

}  // namespace
