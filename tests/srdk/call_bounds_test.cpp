// Configuration calls against recorders that try to hold or swamp them: one
// that stops reading, one that trickles its answer, replies that announce
// more than the call can use.  Each call ends within its bound with its
// documented code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/clock.h"
#include "support/stalled_peer.h"
#include "tests/srdk/srdk_support.h"

using namespace srdktest;

namespace {

struct Elapsed {
    std::uint32_t start = plat::TickMs();
    std::uint32_t Ms() const { return plat::TickMs() - start; }
};

// ZU_SRDK_ handle on a peer that is not the simulator.
struct Handle {
    DeviceHandle h;
    Handle(const char* address, std::int32_t port) : h(ZU_SRDK_Open_Device(address, port, "admin", "", 0)) {}
    ~Handle() {
        if (h) ZU_SRDK_Close_Device(h);
    }
};

// A set of 1,000 entries (6 MB) to a recorder that never reads fails once
// one wait for room runs out, and the device's next call is not held by it.
TEST(CallBounds, ALargeSetToARecorderThatStopsReadingEndsAfterOneWait) {
    test::SilentPeer peer;
    Handle device(peer.Address(), peer.Port());
    ASSERT_NE(nullptr, device.h);
    const Bytes entries(1000u * 6060u, 0x33);
    Elapsed t;
    EXPECT_EQ(ERR_SOCK_SEND_TIMEOUT, ZU_SRDK_MEDIA_SetOsd(device.h, entries.data(), 1000));
    EXPECT_GE(t.Ms(), 4900u);
    EXPECT_LT(t.Ms(), 9000u);
}

// A reply that arrives one byte every second keeps every 5 s wait short;
// the call still ends at its bound.
TEST(CallBounds, ATricklingReplyEndsAtTheCallBound) {
    sim::MctpReply ok = sim::MctpReply::Ok(0, {Bytes(40, 1)});
    test::TricklePeer peer(ok.Serialize(), 1000);
    Handle device(peer.Address(), peer.Port());
    ASSERT_NE(nullptr, device.h);
    Bytes record(40, 0xEE);
    Elapsed t;
    EXPECT_EQ(ERR_VSCP_RECV_TIMEOUT, ZU_SRDK_GUI_GetAttr(device.h, record.data()));
    EXPECT_GE(t.Ms(), 10000u + ZU_CALL_BOUND_MS - 1000u);
    EXPECT_LT(t.Ms(), 10000u + ZU_CALL_BOUND_MS + 4000u);
    EXPECT_EQ(Bytes(40, 0xEE), record);
}

// Replies whose bodies are larger than a 40-byte get can use, or bomb it
// with segments: refused without reading or copying them.
struct Swamp {
    const char* name;
    sim::MctpReply (*make)();  // built when the case runs, not when it is listed
    ZuResult result;
};
void PrintTo(const Swamp& s, std::ostream* os) { *os << s.name; }

sim::MctpReply Announcing(std::uint64_t contentLength) {
    std::string head = "MCTP/1.0 200 OK\r\nReturn-Code:0\r\nContent-Length:" + std::to_string(contentLength) + "\r\n\r\n";
    return sim::MctpReply::RawBytes(sim::Bytes(head.begin(), head.end()), true);
}

sim::MctpReply EmptySegments(int n) {
    std::string body = "Segment-Num:" + std::to_string(n) + "\r\n";
    for (int k = 1; k <= n; ++k) body += "Segment-Seq:" + std::to_string(k) + "\r\nData-Length:0\r\n\r\n";
    sim::MctpReply r;
    r.headers = {{"Return-Code", "0"}};
    r.useRawBody = true;
    r.rawBody.assign(body.begin(), body.end());
    return r;
}

struct SwampTable : ::testing::TestWithParam<Swamp> {};

TEST_P(SwampTable, GetIsRefusedAtOnce) {
    Recorder rec;
    rec.server.Enqueue(GetParam().make());
    Bytes record(40, 0xEE);
    Elapsed t;
    EXPECT_EQ(GetParam().result, ZU_SRDK_GUI_GetAttr(rec.handle, record.data()));
    EXPECT_LT(t.Ms(), 4000u);  // no wait ran out: nothing was waited for
    EXPECT_EQ(Bytes(40, 0xEE), record);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SwampTable,
    ::testing::Values(Swamp{"two_gib", [] { return Announcing(0x7FFFFFFF); }, ERR_VSCP_HOLD_OVERFLOW},
                      Swamp{"past_the_allowance", [] { return Announcing(40 + 64 * 1024 + 1); },
                            ERR_VSCP_HOLD_OVERFLOW},
                      Swamp{"segment_bomb_60mb", [] { return EmptySegments(2000000); }, ERR_VSCP_HOLD_OVERFLOW},
                      Swamp{"segment_bomb_within_the_allowance", [] { return EmptySegments(1500); },
                            ERR_MCTP_MISMATCH}),
    [](const ::testing::TestParamInfo<Swamp>& i) { return std::string(i.param.name); });

}  // namespace
