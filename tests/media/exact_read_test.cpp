// The one exact read against a peer that sends its answer in pieces and then
// closes or holds the connection: what each wait rule makes of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/exchange/tcp_io.h"
#include "support/scripted_peer.h"

using namespace zu;

namespace {

using Bytes = std::vector<unsigned char>;

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on. No value repeats within 256 bytes,
// so a piece stored at the wrong offset shows. A shorter pattern is a prefix of a longer one,
// which lets the reader compare 12 bytes with what was cut from 64.
Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

// Writes the pieces pauseMs apart, then closes, or holds the connection
// until the reader has closed it.
test::ScriptedPeer Peer(std::vector<std::size_t> pieces, std::uint32_t pauseMs, bool close) {
    // The handler takes copies, since it runs after this function's parameters are gone.
    return test::ScriptedPeer([pieces, pauseMs, close](sim::Connection& c) {
        // The pieces of a case may add up to 64 bytes at most.
        const Bytes all = Pattern(64);
        std::size_t at = 0;
        for (std::size_t n : pieces) {
            if (at) plat::SleepMs(pauseMs);
            if (!c.WriteAll(all.data() + at, n)) return;
            at += n;
        }
        if (close) {
            c.Close();
            return;
        }
        unsigned char sink;
        c.ReadSome(&sink, 1, 10000);
    });
}

struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
    std::uint32_t pauseMs;  // between pieces: long enough that no two come as one
    bool close;
    ReadRule rule;
    ReadEnd expected;
};

// Every case asks for 12 bytes. With pieces of 3 and 9 and a single read allowed, the read ends
// after 3 bytes as TimedOut; with 6 and 6 and two reads allowed it is Full.
TEST(ExactRead, FollowsItsRule) {
    const std::vector<Case> cases = {
        {"whole in pieces", {3, 1, 8}, 50, false, ReadRule{2}, ReadEnd::Full},
        {"whole in one piece, then closed", {12}, 0, true, ReadRule{2}, ReadEnd::Full},
        {"closed before the end", {5}, 0, true, ReadRule{2}, ReadEnd::Closed},
        {"closed, counted three times", {5}, 0, true, ReadRule{2, 3, 20}, ReadEnd::Closed},
        {"silent before the end", {5}, 0, false, ReadRule{1}, ReadEnd::TimedOut},
        {"more pieces than reads", {3, 9}, 300, false, ReadRule{2, 1, 0, 1}, ReadEnd::TimedOut},
        {"as many pieces as reads", {6, 6}, 50, false, ReadRule{2, 1, 0, 2}, ReadEnd::Full},
    };
    for (const Case& c : cases) {
        test::ScriptedPeer peer = Peer(c.pieces, c.pauseMs, c.close);
        DevSocket connection;
        connection.SetAddress(peer.Address(), peer.Port());
        ASSERT_TRUE(connection.Connect()) << c.name;
        Bytes into(12, 0);
        // A copy, so the checks below see the case's own values whatever the read does to its
        // rule.
        ReadRule rule = c.rule;
        const std::uint32_t start = plat::TickMs();
        EXPECT_EQ(c.expected, ReadExact(connection, into.data(), into.size(), rule)) << c.name;
        const std::uint32_t ms = plat::TickMs() - start;
        if (c.expected == ReadEnd::Full) {
            EXPECT_EQ(Bytes(Pattern(12)), into) << c.name;
        }
        if (c.rule.emptyPauseMs > 0) {
            // A close counted three times with 20 ms between the counts takes at least 60 ms.
            EXPECT_GE(ms, static_cast<std::uint32_t>(c.rule.closedAfter) * c.rule.emptyPauseMs) << c.name;
        }
        // A rule with a limited number of reads can end before its wait does, so only unlimited
        // ones have a lower time limit.
        if (c.expected == ReadEnd::TimedOut && c.rule.readsLeft < 0) {
            EXPECT_GE(ms, 900u) << c.name;  // the one-second wait ran out
        }
        EXPECT_LT(ms, 5000u) << c.name;
    }
}

TEST(ExactRead, OnASocketTheDeadlineEndsTheWait) {
    test::ScriptedPeer peer = Peer({5}, 0, false);
    const plat::SocketHandle s = Tcp_Connect(peer.Address(), peer.Port());
    ASSERT_NE(plat::kInvalidSocket, s);
    Bytes into(12, 0);
    ReadRule rule{kTcpWaitSeconds};
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(ReadEnd::TimedOut, ReadExact(s, into.data(), into.size(), rule, plat::Deadline::InMs(300)));
    EXPECT_LT(plat::TickMs() - start, 5000u);
    // A read that timed out still leaves the bytes that did arrive at the front of the buffer.
    EXPECT_EQ(Bytes(Pattern(5)), Bytes(into.begin(), into.begin() + 5));
    Tcp_Close(s);
}

}  // namespace
