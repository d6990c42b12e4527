/*
 * Checks the message framing from the bytes of one header up to a whole exchange over a socket.
 * BuildHeader takes its sequence number from a counter shared by all callers, so tests that
 * compare that number set it first. The exchange tests run against a scripted peer that reads the
 * full 500-byte request, writes its answer and closes. Transact returns only transport results and
 * leaves the recorder's errorcode in the buffer, while StandardExchange returns that errorcode to
 * its caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/media/device/cdevice26.h"
#include "sdk/media/exchange/transact.h"
#include "sdk/media/wire/wire.h"
#include "support/scripted_peer.h"

using namespace zu;

TEST(BuildHeader, LiveStreamHeaderBytes) {
    SetNextSequence(5);
    unsigned char h[20] = {};
    BuildHeader(h, kCmdLiveStream, 104);
    // Byte orders are mixed: the command at offset 4 and the length at 16 (104 is 0x68) are
    // big-endian, the sequence number at 8 is little-endian.
    const unsigned char expected[20] = {0, 0, 0, 1, 0, 0, 0, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x68};
    EXPECT_EQ(0, std::memcmp(h, expected, 20));
}

TEST(BuildHeader, SequenceWrapsAfter10000AndCommandIsCutToOneByte) {
    // 10000 is the last number used; the next header gets 0.
    SetNextSequence(10000);
    unsigned char a[20] = {}, b[20] = {};
    BuildHeader(a, 0x103, 20);
    BuildHeader(b, 10, 28);
    EXPECT_EQ(10000u, GetLE32(a + 8));
    EXPECT_EQ(0u, GetLE32(b + 8));
    // 0x103 keeps only its low byte, 3, and the bytes above it stay zero.
    EXPECT_EQ(3u, GetBE32(a + 4));
}

TEST(CommandTable, LengthsMatchBodies) {
    for (const CommandInfo& c : kCommandTable) {
        // These two commands announce only the 20-byte header, though a body of 28 bytes belongs
        // to them.
        if (c.code == kCmdSnapshot || c.code == kCmdPictureStream) {
            EXPECT_EQ(20u, c.msgLength);
            EXPECT_EQ(28u, c.bodySize);
        } else {
            EXPECT_EQ(c.msgLength, 20 + c.bodySize) << c.code;
        }
    }
}

namespace {

struct TransactCase {
    const char* name;
    std::vector<std::vector<unsigned char>> writes;  // sent in pieces, then the peer closes
    std::int32_t expectResult;
    // Negative where the length after a failure is not checked.
    std::int32_t expectLength;
};

std::vector<unsigned char> Cat(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Transact, ResponseTable) {
    // With the 8-byte head this makes the 108 bytes announced in the case sent in pieces.
    std::vector<unsigned char> body(100, 0xAB);
    const TransactCase cases[] = {
        {"empty body", {test::RespHead(8, 0)}, 0, 8},
        {"head and body in pieces", {{108, 0}, {0}, {0, 0, 0, 0, 0}, Cat({}, body)}, 0, 108},
        {"cut after 5 bytes", {{108, 0, 0, 0, 0}}, ERR_RECEIVE, -1},
        {"head announces 300000", {test::RespHead(300000, 0)}, ERR_RECEIVE, -1},
        {"longer than the caller's buffer", {test::RespHead(600, 0)}, ERR_RECEIVE, -1},
        {"refusal is not a transport failure", {test::RespHead(8, 7)}, 0, 8},
    };
    for (const TransactCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPeer peer([&](sim::Connection& conn) {
            unsigned char req[500];
            // The request is read whole before answering: closing with unread bytes can reset the
            // connection and lose the answer.
            if (!conn.ReadExact(req, sizeof req)) return;
            for (const auto& w : c.writes) conn.WriteAll(w);
        });
        DevSocket s;
        s.SetAddress(peer.Address(), peer.Port());
        unsigned char buf[500] = {};
        BuildHeader(buf, kCmdIdentify, 28);
        // Goes in as the number of bytes to send and comes back as the length of the answer.
        std::int32_t len = 500;
        EXPECT_EQ(c.expectResult, CDevice26::Transact(s, buf, &len, sizeof buf, true, 5));
        if (c.expectLength >= 0) {
            EXPECT_EQ(c.expectLength, len);
        }
        s.Close();
    }
}

TEST(Transact, NoRecorderMeansConnectFailure) {
    DevSocket s;
    s.SetAddress("127.0.0.1", 1);  // nothing listens on port 1
    unsigned char buf[500] = {};
    std::int32_t len = 500;
    EXPECT_EQ(ERR_CONNECT, CDevice26::Transact(s, buf, &len, sizeof buf, true, 5));
}

TEST(StandardExchange, ReturnsErrorcodeAndUsesAFreshConnection) {
    // Filled on the peer's side before it answers, so it is complete once the exchange has
    // returned.
    std::vector<unsigned char> request(500);
    test::ScriptedPeer peer([&](sim::Connection& conn) {
        if (!conn.ReadExact(request.data(), 500)) return;
        conn.WriteAll(test::RespHead(8, 10));
    });
    DevSocket control;
    control.SetAddress(peer.Address(), peer.Port());
    unsigned char block[500] = {};
    BuildHeader(block, kCmdCheckPassword, 84);
    std::memcpy(block + 20, "admin", 5);
    // The 10 is the errorcode from the answer's head, passed on unchanged.
    EXPECT_EQ(10, StandardExchange(&control, block, 500, 500));
    EXPECT_EQ(0, std::memcmp(request.data() + 20, "admin", 5));
    // The control socket only lends its address; the exchange opens and ends a connection of its
    // own.
    EXPECT_FALSE(control.IsConnected());
    EXPECT_EQ(ERR_NO_CONTROL_SOCKET, StandardExchange(nullptr, block, 500, 500));
}
