// A remote call against a hostile recorder: the reply cut at every byte
// offset and then closed or stalled, and replies whose lengths (the body's,
// the segment count, a segment's) are announced around their limits.  The
// call must return the documented code within its bound, close its
// connection and write nothing outside the caller's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "sim/server/mctp_server.h"
#include "support/hostile_peer.h"

using namespace hostile;

namespace {

constexpr std::size_t kRecord = 40;  // ZU_SRDK_GUI_GetAttr's record

Bytes Record() {
    Bytes b(kRecord);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(0x30 + i);
    return b;
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A reply to the get, written out by hand so that each length can lie.
Bytes Reply(const std::string& contentLength, const std::string& segmentNum, const std::string& dataLength,
            std::size_t dataBytes = kRecord) {
    Bytes data = Record();
    data.resize(dataBytes, 0x7E);
    std::string body = "Segment-Num:" + segmentNum + "\r\nSegment-Seq:1\r\nData-Length:" + dataLength + "\r\n\r\n";
    Bytes b = Of("MCTP/1.0 200 OK\r\nReturn-Code:0\r\nAddedData-Length:0\r\nContent-Length:" + contentLength +
                 "\r\n\r\n" + body);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const Bytes& Whole() {
    static const Bytes whole = sim::MctpReply::Ok(0, {Record()}).Serialize();
    return whole;
}
std::size_t BodyLength() { return Whole().size() - (Text(Whole()).find("\r\n\r\n") + 4); }

struct Case {
    std::string what;
    Bytes reply;
    std::size_t cut;
    Ending ending;
    std::int32_t expected;
    std::size_t fills = 0;  // bytes of the reply's segment the record holds afterwards
};

std::vector<Case> CasesOf(Ending ending) {
    std::vector<Case> cases;
    const std::int32_t cutShort = ending == Ending::Close ? ERR_VSCP_RECV_FAILED : ERR_VSCP_RECV_TIMEOUT;
    for (std::size_t k : Offsets(Whole().size()))
        cases.push_back({"cut at " + std::to_string(k), Whole(), k, ending, cutShort});
    cases.push_back({"whole", Whole(), Whole().size(), ending, 0, kRecord});

    const std::size_t body = BodyLength();
    const std::string n = std::to_string(kRecord);
    auto add = [&](std::string what, Bytes reply, std::int32_t expected, std::size_t fills = 0) {
        const std::size_t size = reply.size();
        cases.push_back({std::move(what), std::move(reply), size, ending, expected, fills});
    };
    // Content-Length: the body that a reply announces is what the call reads.
    add("body announced as it is", Reply(std::to_string(body), "1", n), 0, kRecord);
    add("body announced one short", Reply(std::to_string(body - 1), "1", n), ERR_HDP_BAD_BODY);
    add("body announced one long", Reply(std::to_string(body + 1), "1", n), cutShort);
    // A body longer than the call can use is refused before it is read.
    for (const char* huge : {"1048576", "2147483647", "4294967296", "99999999999999999999"})
        add(std::string("body announced as ") + huge, Reply(huge, "1", n), ERR_VSCP_HOLD_OVERFLOW);
    add("no body announced", Reply("0", "1", n), ERR_VSCP_NULL_ARG);
    add("negative body announced", Reply("-1", "1", n), ERR_VSCP_NULL_ARG);
    // Segment-Num and Data-Length inside a body of the right length.  Fewer
    // segments than announced is a body that ends early; a negative count
    // announces none; bytes after the last segment are not looked at; a
    // segment shorter than the record fills that much of it.
    struct Lie {
        const char* count;
        const char* length;
        std::int32_t expected;
        std::size_t fills;
    };
    for (const Lie& lie : {Lie{"0", n.c_str(), 0, 0}, Lie{"2", n.c_str(), ERR_VSCP_NULL_ARG, 0},
                           Lie{"2147483647", n.c_str(), ERR_VSCP_NULL_ARG, 0},
                           Lie{"4294967295", n.c_str(), ERR_VSCP_NULL_ARG, 0}, Lie{"-1", n.c_str(), 0, 0},
                           Lie{"1", "0", 0, 0}, Lie{"1", "39", 0, 39}, Lie{"1", "41", ERR_HDP_BAD_BODY, 0},
                           Lie{"1", "2147483647", ERR_HDP_BAD_BODY, 0}, Lie{"1", "4294967295", ERR_HDP_BAD_BODY, 0},
                           Lie{"1", "-1", ERR_HDP_BAD_BODY, 0}}) {
        const Bytes r = Reply("0", lie.count, lie.length);
        const std::size_t bodyBytes = r.size() - (Text(r).find("\r\n\r\n") + 4);
        add(std::string("segments ") + lie.count + " of " + lie.length + " bytes",
            Reply(std::to_string(bodyBytes), lie.count, lie.length), lie.expected, lie.fills);
    }
    return cases;
}

Outcome Play(const Case& c) {
    Outcome o;
    sim::MctpServer server;
    if (!server.Start(0)) return o;
    server.Enqueue(sim::MctpReply::RawBytes(Bytes(c.reply.begin(), c.reply.begin() + static_cast<long>(c.cut)),
                                            c.ending == Ending::Stall));
    DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "admin", "secret", 0);
    if (!d) return o;
    Guarded record(kRecord);
    o.code = Timed(&o.ms, [&] { return ZU_SRDK_GUI_GetAttr(d, record.data()); });
    ZU_SRDK_Close_Device(d);
    // A failed call leaves the record alone; a whole reply fills it.
    Bytes want(kRecord, Guarded::kMark);
    const Bytes full = Record();
    std::copy(full.begin(), full.begin() + static_cast<long>(c.fills), want.begin());
    o.intact = record.GuardsIntact() && record.Inside() == want;
    const std::uint32_t start = plat::TickMs();
    while (server.Finished() < 1 && plat::TickMs() - start < 10000) plat::SleepMs(5);
    o.closed = server.Accepted() == 1 && server.Finished() == 1;
    server.Stop();
    return o;
}

struct Sweep {
    Ending ending;
    int shard;
    int shards;
};
void PrintTo(const Sweep& s, std::ostream* os) { *os << Name(s.ending) << " " << s.shard; }

class RemoteSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(RemoteSweep, EveryCutAndAnnouncedLength) {
    const Sweep& sw = GetParam();
    std::vector<Case> cases;
    const std::vector<Case> all = CasesOf(sw.ending);
    for (std::size_t i = static_cast<std::size_t>(sw.shard); i < all.size(); i += static_cast<std::size_t>(sw.shards))
        cases.push_back(all[i]);
    const auto outcomes = RunAll(
        cases.size(), [&](std::size_t i) { return Play(cases[i]); }, sw.ending == Ending::Stall ? 128 : 32);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].expected, outcomes[i].code) << std::hex << outcomes[i].code;
        EXPECT_LE(outcomes[i].ms, Bound(sw.ending));
        EXPECT_TRUE(outcomes[i].closed) << "the connection was left open";
        EXPECT_TRUE(outcomes[i].intact) << "the record or the memory around it";
    }
}

// The stalls in shards, so that they wait side by side.
std::vector<Sweep> Sweeps() {
    if (kSample) return {{Ending::Close, 0, 1}, {Ending::Stall, 0, 1}};
    return {{Ending::Close, 0, 1}, {Ending::Stall, 0, 2}, {Ending::Stall, 1, 2}};
}

INSTANTIATE_TEST_SUITE_P(Replies, RemoteSweep,
                         ::testing::ValuesIn(Sweeps()),
                         [](const ::testing::TestParamInfo<Sweep>& i) {
                             return std::string(Name(i.param.ending)) + "_" + std::to_string(i.param.shard);
                         });

}  // namespace
