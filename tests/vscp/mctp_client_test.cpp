// The MCTP client against the simulator: requests byte for byte, the reply
// rules, and the results of hostile replies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"
#include "platform/clock.h"
#include "sim/server/loopback.h"
#include "sim/server/mctp_server.h"
#include "sim/server/tcp_server.h"
#include "vscp/vscp_support.h"

using namespace zu::vscp;
using test::ConfigFor;
using test::B;
using test::Bytes;
using test::S;
using test::operator+;

namespace {

// The exact header of a client's first call, hence CSeq 1. The version is written in hexadecimal,
// so funcVersion 16 appears as 0x10, and Content-Length is the size of kAudioAttrBody: 15 + 36 +
// 36 = 87. Field order matters, because the text is compared as a whole.
const std::string kAudioAttrHead =
    "REMOTE ZU_SRDK_MEDIA_GetAudioAttr MCTP/1.0\r\n"
    "CSeq:1\r\n"
    "Accept:text/HDP\r\n"
    "Content-Type:text/HDP\r\n"
    "Func-Version:0x10\r\n"
    "Content-Length:87\r\n"
    "\r\n";
const Bytes kAudioAttrBody = B("Segment-Num:2\r\nSegment-Seq:1\r\nData-Length:4\r\n\r\n") + Bytes{0, 0, 0, 0} +
                              B("Segment-Seq:2\r\nData-Length:4\r\n\r\n") + Bytes{1, 0, 0, 0};

// The GetAudioAttr call: arguments index and count, results a 56-byte array
// and a count.
struct AudioAttrCall {
    // The call's argument and result slots point at these members. A copied AudioAttrCall would
    // still point into the original, so the object has to be used where it was constructed.
    std::int32_t index = 0;
    std::int32_t count = 1;
    unsigned char array[56];
    std::int32_t outCount = -7;
    ArgSegment args[2];
    ArgSegment results[2];
    RemoteRequest request{};
    RemoteReply reply{};
    std::uint32_t connWord = 0;

    AudioAttrCall() {
        // The outputs are filled with marker values (0xEE bytes, -7, 0x5A5A5A5A), so a test can
        // tell what the call wrote from what it left alone.
        std::memset(array, 0xEE, sizeof array);
        args[0] = {&index, 4};
        args[1] = {&count, 4};
        results[0] = {array, sizeof array};
        results[1] = {&outCount, 4};
        std::strcpy(request.funcName, "ZU_SRDK_MEDIA_GetAudioAttr");
        request.funcVersion = 16;
        request.argCount = 2;
        request.args = args;
        reply.resultCount = 2;
        reply.results = results;
        reply.returnCode = 0x5A5A5A5A;
    }
    std::int32_t Run(MctpClient& client) { return client.Call(&request, &connWord, &reply); }
};

struct ClientTest : ::testing::Test {
    sim::MctpServer server;
    MctpClient client;
    // The server must be running first, because the client's configuration is built from its
    // address and port.
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        MctpClientConfig c = ConfigFor(server.AddressNbo(), server.Port());
        ASSERT_EQ(0, client.Init(&c));
    }
    // The client is shut down here while the server still exists, since members are destroyed
    // after TearDown.
    void TearDown() override { client.Deinit(); }
};

TEST_F(ClientTest, WorkedExampleIsByteExactBothWays) {
    EXPECT_EQ(8000, server.Port());
    Bytes array = test::Pattern(56);
    sim::MctpReply ok = sim::MctpReply::Ok(0, {array, Bytes{3, 0, 0, 0}});
    Bytes replyBytes = ok.Serialize();
    std::string replyText = S(replyBytes);
    std::size_t blank = replyText.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, blank);
    // The 4 bytes subtracted are the blank line itself. The body is 15 for the count line, 15 + 16
    // + 2 + 56 = 89 for the array and 36 for the count, 140 in all.
    EXPECT_EQ(140u, replyBytes.size() - blank - 4);
    server.Enqueue(ok);

    AudioAttrCall call;
    EXPECT_EQ(0, call.Run(client));
    ASSERT_EQ(1u, server.RequestCount());
    sim::MctpRequest r = server.Requests()[0];
    // These 132 header bytes and the 87 of the body add up to the 219 that LeavesInOneWrite
    // expects in a single read.
    EXPECT_EQ(132u, r.header.size());
    EXPECT_EQ(kAudioAttrHead, S(r.header));
    EXPECT_EQ(87u, r.body.size());
    EXPECT_EQ(kAudioAttrBody, r.body);
    EXPECT_EQ(0, call.reply.returnCode);
    EXPECT_EQ(0, std::memcmp(array.data(), call.array, 56));
    EXPECT_EQ(3, call.outCount);
    EXPECT_EQ(0u, call.reply.addedDataLength);
}

// Header text and body leave in one write, so a peer's first read after the
// request arrives holds all of it: nothing waits for an acknowledgement.
TEST(ClientRequest, LeavesInOneWrite) {
    // Starts at -1 so that a handler that was not reached differs from a read that returned 0. The
    // handler fills received before storing here, and the test loads this value before it looks at
    // received, which orders the two threads.
    std::atomic<long> firstRead{-1};
    Bytes received;
    sim::TcpServer peer;
    ASSERT_TRUE(peer.Start(sim::PickLoopbackAddress(0), 0, [&](sim::Connection& c) {
        Bytes buffer(65536);
        // A single read on purpose: looping until the request is complete would hide a header and
        // body sent separately. The buffer is far larger than 219 bytes, so it does not limit what
        // the read returns.
        long n = c.ReadSome(buffer.data(), buffer.size(), 5000);
        if (n > 0) received.assign(buffer.begin(), buffer.begin() + n);
        firstRead = n;
        c.WriteAll(sim::MctpReply::Ok(0, {test::Pattern(56), Bytes{1, 0, 0, 0}}).Serialize());
    }));
    std::uint32_t addr = 0;
    plat::ParseIPv4(peer.Address().c_str(), &addr);
    MctpClient client;
    MctpClientConfig c = ConfigFor(addr, peer.Port());
    ASSERT_EQ(0, client.Init(&c));
    AudioAttrCall call;
    EXPECT_EQ(0, call.Run(client));
    EXPECT_EQ(219, firstRead.load());
    EXPECT_EQ(B(kAudioAttrHead) + kAudioAttrBody, received);
    client.Deinit();
    peer.Stop();
}

TEST_F(ClientTest, CseqRunsOnAcrossDeinitAndInit) {
    AudioAttrCall call;
    for (int i = 0; i < 2; ++i) {
        server.Enqueue(sim::MctpReply::Ok(0));
        // The call's result is not checked, because this test is about the numbers in the
        // requests.
        call.Run(client);
    }
    EXPECT_EQ(0, client.Deinit());
    MctpClientConfig c = ConfigFor(server.AddressNbo(), server.Port());
    // The same client object is started again. Its sequence counter belongs to the object and not
    // to one Init, so the third request carries 3 and not 1.
    ASSERT_EQ(0, client.Init(&c));
    server.Enqueue(sim::MctpReply::Ok(0));
    call.Run(client);
    std::vector<sim::MctpRequest> rs = server.Requests();
    ASSERT_EQ(3u, rs.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::to_string(i + 1), rs[i].Header("CSeq"));
}

TEST_F(ClientTest, RequestWithoutArgumentsCarriesTheCountLineAlone) {
    RemoteRequest request{};
    std::strcpy(request.funcName, "ZU_SRDK_DEV_SaveFlash");
    request.funcVersion = 0x10;
    RemoteReply reply{};
    std::uint32_t word = 0;
    // No reply was queued, so the expected 0 rests on the simulator's own default answer. The
    // reply offers no result slots.
    EXPECT_EQ(0, client.Call(&request, &word, &reply));
    sim::MctpRequest r = server.Requests().at(0);
    EXPECT_EQ("Segment-Num:0\r\n", S(r.body));
    EXPECT_EQ("15", r.Header("Content-Length"));
    EXPECT_EQ("0x10", r.Header("Func-Version"));
    std::vector<std::string> names;
    for (const auto& f : r.headers) names.push_back(f.first);
    // Names are compared in order, so a missing, added or moved header field fails even when its
    // value would be right.
    EXPECT_EQ((std::vector<std::string>{"CSeq", "Accept", "Content-Type", "Func-Version", "Content-Length"}), names);
}

// One scripted reply and what the call must end with.
struct ReplyCase {
    // Also used as the googletest parameter name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    sim::MctpReply reply;
    // The number of result slots the call offers. It replaces the 2 set by AudioAttrCall.
    std::int32_t resultCount;
    // What Call itself returns. It is separate from returnCode, which is the value placed in the
    // reply structure: a call can fail on the body and still deliver the Return-Code read from the
    // header.
    std::int32_t result;
    std::int32_t returnCode;  // 0x5A5A5A5A: left as the caller had it
    std::size_t arrayFilled;  // leading bytes of the array taken from the 100-byte pattern
    std::int32_t outCount;    // -7: untouched
};

// googletest finds this by argument lookup and prints the case name in place of a dump of the
// structure's bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// Replaces the whole header list, so the Return-Code that Ok put there is gone unless the new list
// brings one. An empty list is how a reply without that field is made.
sim::MctpReply WithHeaders(sim::MctpReply r, std::vector<sim::Field> headers) {
    r.headers = std::move(headers);
    return r;
}
// The default Return-Code of 0 makes the header valid, so a failure in these cases comes from the
// body, and returnCode is still expected to change from the marker to 0.
sim::MctpReply RawBody(Bytes body, std::vector<sim::Field> headers = {{"Return-Code", "0"}}) {
    sim::MctpReply r;
    r.headers = std::move(headers);
    r.useRawBody = true;
    r.rawBody = std::move(body);
    return r;
}
sim::MctpReply Split(sim::MctpReply r, std::vector<std::size_t> at) {
    r.splitAt = std::move(at);
    return r;
}
sim::MctpReply Trailing(sim::MctpReply r, std::size_t n) {
    r.trailing = Bytes(n, 'x');
    return r;
}
// Offset of the first body byte in the serialized reply. Splitting there puts the header and the
// body into separate writes.
std::size_t HeaderSize(const sim::MctpReply& r) {
    std::string t = S(r.Serialize());
    return t.find("\r\n\r\n") + 4;
}
sim::MctpReply Raw(const std::string& s, bool hold = false) { return sim::MctpReply::RawBytes(B(s), hold); }

// Source of the expected array bytes. Cases that send a longer pattern, such as the 1100-byte one,
// hold only if test::Pattern starts with the same bytes whatever its length.
const Bytes kBig = test::Pattern(100);
// The value 2 as four little-endian bytes, which lands in outCount.
const Bytes kCount{2, 0, 0, 0};
// Must stay equal to the value AudioAttrCall puts in reply.returnCode, or the untouched cases
// fail.
const std::int32_t kUntouched = 0x5A5A5A5A;

std::vector<ReplyCase> ReplyCases() {
    const Bytes seg1(kBig.begin(), kBig.begin() + 56);
    const Bytes small(kBig.begin(), kBig.begin() + 20);
    // The body comes to 15 + 1135 + 36 = 1186 bytes, though the array slot takes just the first 56
    // of its segment. One case sends it in a single write and another splits it after the header,
    // and both must end alike.
    sim::MctpReply bigBody = sim::MctpReply::Ok(0, {test::Pattern(1100), kCount});
    // ShortSegmentLeavesRest sends one byte for the four-byte count, so just the low byte of -7
    // (0xFFFFFFF9) changes, giving 0xFFFFFF02. FewerSegmentsThanSlots expects an untouched array
    // although its first segment would fit: the count is checked before anything is copied. A
    // request line alone gives the start-line code, but with a bad field it gives the field code,
    // so fields are parsed before the kind of line is judged. TextEndsAtAZeroByte passes its
    // length, 39, because a plain literal would stop at the zero byte.
    return {
        {"Ok", sim::MctpReply::Ok(0, {seg1, kCount}, 9), 2, 0, 0, 56, 2},
        {"ReturnCodeHex", WithHeaders(sim::MctpReply::Ok(0, {seg1, kCount}), {{"Return-Code", "0x10"}}), 2, 0, 16, 56, 2},
        {"NotFound", sim::MctpReply::Status(404, "Not Found"), 2, ERR_MCTP_NOT_FOUND, ERR_MCTP_NOT_FOUND, 0, -7},
        {"ServerError", sim::MctpReply::Status(500, "Internal Error"), 2, 500, 500, 0, -7},
        {"StatusZero", sim::MctpReply::Status(0, "x"), 2, ERR_VSCP_BAD_START_LINE, kUntouched, 0, -7},
        {"ReturnCodeWithoutBody",
         [] {
             sim::MctpReply r = sim::MctpReply::Ok(0);
             // The value is above the largest signed 32-bit number and must arrive with its bits
             // unchanged, as a negative return code.
             r.headers[0].second = "0x80000001";
             // Without a body the call fails, yet the return code from the header has already been
             // stored for the caller.
             r.noBody = true;
             return r;
         }(),
         2, ERR_VSCP_NULL_ARG, static_cast<std::int32_t>(0x80000001u), 0, -7},
        {"NoReturnCodeHeader", WithHeaders(sim::MctpReply::Ok(0, {seg1, kCount}), {}), 2, 0, 0, 56, 2},
        {"ReturnCodeWithoutValue", WithHeaders(sim::MctpReply::Ok(0, {seg1, kCount}), {{"Return-Code", ""}}), 2, 0, 0, 56, 2},
        {"ReturnCodeOctal", WithHeaders(sim::MctpReply::Ok(0, {}), {{"Return-Code", "010"}}), 2, 0, 8, 0, -7},
        {"FewerSegmentsThanSlots", sim::MctpReply::Ok(3, {seg1}), 2, ERR_MCTP_MISMATCH, 3, 0, -7},
        {"MoreSegmentsThanSlots", sim::MctpReply::Ok(0, {seg1, kCount, kCount}), 2, ERR_MCTP_MISMATCH, 0, 0, -7},
        {"ZeroSegmentsAccepted", sim::MctpReply::Ok(4), 2, 0, 4, 0, -7},
        {"LongSegmentFillsSlot", sim::MctpReply::Ok(0, {kBig, kCount}), 2, 0, 0, 56, 2},
        {"ShortSegmentLeavesRest", sim::MctpReply::Ok(0, {small, Bytes{2}}), 2, 0, 0, 20, (-7 & ~0xFF) | 2},
        {"HeaderAndBodySplit", Split(sim::MctpReply::Ok(0, {seg1, kCount}), {10, 60, 120, 200}), 2, 0, 0, 56, 2},
        {"OneBytePerWrite", sim::MctpReply::Ok(0, {seg1, kCount}).OneBytePerWrite(1), 2, 0, 0, 56, 2},
        {"MoreThanHoldingInOneWrite", bigBody, 2, 0, 0, 56, 2},
        {"SameBodyInLaterReads", Split(bigBody, {HeaderSize(bigBody)}), 2, 0, 0, 56, 2},
        {"ManyBytesAfterTheBodyAreIgnored", Trailing(sim::MctpReply::Ok(0, {seg1, kCount}), 1200), 2, 0, 0, 56, 2},
        {"StatusLineVersionOnly", Raw("MCTP/1.0\r\n\r\n"), 2, ERR_VSCP_BAD_START_LINE, kUntouched, 0, -7},
        {"StatusNotANumber", Raw("MCTP/1.0 OK fine\r\nContent-Length:0\r\n\r\n"), 2, ERR_VSCP_BAD_START_LINE,
         kUntouched, 0, -7},
        {"OtherVersion", Raw("HTTP/1.1 200 OK\r\n\r\n"), 2, ERR_VSCP_BAD_START_LINE, kUntouched, 0, -7},
        {"RequestLineAsReply", Raw("REMOTE x MCTP/1.0\r\n\r\n"), 2, ERR_VSCP_BAD_START_LINE, kUntouched, 0, -7},
        {"EmptyHeader", Raw("\r\n\r\n"), 2, ERR_VSCP_NO_LINES, kUntouched, 0, -7},
        {"HeaderLineWithoutColon", Raw("MCTP/1.0 200 OK\r\nReturn-Code 0\r\n\r\n"), 2, ERR_VSCP_BAD_FIELD,
         kUntouched, 0, -7},
        // The reply's header read in place keeps the message parser's rules.
        {"RepeatedReturnCodeFirstCounts",
         WithHeaders(sim::MctpReply::Ok(0, {seg1, kCount}), {{"Return-Code", "7"}, {"Return-Code", "9"}}), 2, 0, 7, 56, 2},
        {"FirstReturnCodeWithoutValueCounts",
         WithHeaders(sim::MctpReply::Ok(0, {seg1, kCount}), {{"Return-Code", ""}, {"Return-Code", "9"}}), 2, 0, 0, 56, 2},
        {"SpacesAroundFieldNameAndValue",
         WithHeaders(sim::MctpReply::Ok(0, {seg1, kCount}), {{"  Return-Code ", "  0x10  "}}), 2, 0, 16, 56, 2},
        {"StartLineTokensAmongSpaces", Raw("  MCTP/1.0   200   OK\r\nReturn-Code:3\r\n\r\n"), 2, ERR_VSCP_NULL_ARG, 3,
         0, -7},
        {"TextEndsAtAZeroByte", Raw(std::string("MCTP/1.0 200 OK\r\nReturn-Code:5\0junk\r\n\r\n", 39)), 2,
         ERR_VSCP_NULL_ARG, 5, 0, -7},
        {"FieldWithoutName", Raw("MCTP/1.0 200 OK\r\n :0\r\n\r\n"), 2, ERR_VSCP_BAD_FIELD, kUntouched, 0, -7},
        {"RequestLineWithABadField", Raw("REMOTE x MCTP/1.0\r\nno colon\r\n\r\n"), 2, ERR_VSCP_BAD_FIELD, kUntouched,
         0, -7},
        {"HeaderWithoutBlankLine", Raw(std::string(2100, 'h')), 2, static_cast<std::int32_t>(0xA1528104u),
         kUntouched, 0, -7},
        {"CloseWithoutReply", sim::MctpReply::CloseAtOnce(), 2, ERR_VSCP_RECV_FAILED, kUntouched,
         0, -7},
        {"CloseMidBody", Raw("MCTP/1.0 200 OK\r\nContent-Length:50\r\n\r\nSegment-Num:1\r\n"), 2,
         ERR_VSCP_RECV_FAILED, kUntouched, 0, -7},
        {"BodyNotHdp", RawBody(B("hello there\r\n")), 2, ERR_HDP_BAD_BODY, 0, 0, -7},
        {"BodyAnnouncesMoreSegments",
         RawBody(B("Segment-Num:3\r\n") + B("Segment-Seq:1\r\nData-Length:1\r\n\r\nA") +
                 B("Segment-Seq:2\r\nData-Length:1\r\n\r\nB")),
         2, ERR_VSCP_NULL_ARG, 0, 0, -7},
        {"DataLengthNegative", RawBody(B("Segment-Num:1\r\nSegment-Seq:1\r\nData-Length:-5\r\n\r\nabcdef")), 2,
         ERR_HDP_BAD_BODY, 0, 0, -7},
        {"DataLengthPastEnd", RawBody(B("Segment-Num:2\r\nSegment-Seq:1\r\nData-Length:4000\r\n\r\nabcdef")), 2,
         ERR_HDP_BAD_BODY, 0, 0, -7},
        {"DataLengthHuge",
         RawBody(B("Segment-Num:1\r\nSegment-Seq:1\r\nData-Length:99999999999999999999\r\n\r\nab")), 2,
         ERR_HDP_BAD_BODY, 0, 0, -7},
        {"CountHuge", RawBody(B("Segment-Num:2147483647\r\nSegment-Seq:1\r\nData-Length:1\r\n\r\nA")), 2,
         ERR_VSCP_NULL_ARG, 0, 0, -7},
    };
}

struct ReplyTable : ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTable, CallEndsAsDocumented) {
    const ReplyCase& c = GetParam();
    // Each case gets its own server and client, so a connection left broken by one hostile reply
    // cannot affect the next case.
    sim::MctpServer server;
    ASSERT_TRUE(server.Start());
    MctpClient client;
    MctpClientConfig cfg = ConfigFor(server.AddressNbo(), server.Port());
    ASSERT_EQ(0, client.Init(&cfg));
    server.Enqueue(c.reply);

    AudioAttrCall call;
    call.reply.resultCount = c.resultCount;
    EXPECT_EQ(c.result, call.Run(client));
    EXPECT_EQ(c.returnCode, call.reply.returnCode);
    // Checked for failures and successes alike: none of these replies may report added data.
    EXPECT_EQ(0u, call.reply.addedDataLength);
    // Checks both sides of the boundary. With arrayFilled 20, bytes 0 to 19 must come from the
    // pattern and bytes 20 to 55 must still be 0xEE. ASSERT stops at the first wrong byte instead
    // of reporting up to 56 of them.
    for (std::size_t i = 0; i < sizeof call.array; ++i)
        ASSERT_EQ(i < c.arrayFilled ? kBig[i] : 0xEE, call.array[i]) << "array byte " << i;
    EXPECT_EQ(c.outCount, call.outCount);
    client.Deinit();
}

// The name generator makes each case selectable by name in a test filter, where the default would
// be its index in the table.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyTable, ::testing::ValuesIn(ReplyCases()),
                         [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

}  // namespace
