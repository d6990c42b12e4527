// How a configuration call chooses its result: the recorder's status and
// "Return-Code", the reply's segments, and failures of the exchange itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "tests/srdk/srdk_support.h"

using namespace srdktest;

namespace {

constexpr unsigned char kUntouched = 0xEE;
constexpr ZuResult kRecorderFailure = static_cast<ZuResult>(0x80000001u);

sim::ConfigFault Status(int status) {
    sim::ConfigFault f;
    f.status = status;
    return f;
}

TEST(ResultRules, UnknownFunctionGives404CodeForEveryFunction) {
    Recorder rec(0, 0);  // a recorder that offers no function at all
    for (const Export& e : Exports()) EXPECT_EQ(ERR_MCTP_NOT_FOUND, CallWithValidArgs(e, rec.handle)) << e.name;
    EXPECT_EQ(Exports().size(), rec.server.RequestCount());
}

TEST(ResultRules, OtherStatusIsReturnedAsItsNumber) {
    Recorder rec;
    for (const char* fn : {"ZU_SRDK_GUI_SetAttr", "ZU_SRDK_GUI_GetAttr", "ZU_SRDK_MEDIA_GetVideoAttr"}) {
        rec.Script(fn, Status(500));
        EXPECT_EQ(500, CallWithValidArgs(ExportNamed(fn), rec.handle)) << fn;
    }
}

// One get and one set of each kind of result, with a reply as scripted.
struct Rule {
    const char* what;
    sim::ConfigFault fault;
    ZuResult set;        // ZU_SRDK_GUI_SetAttr
    ZuResult get;        // ZU_SRDK_MEDIA_GetAudioAttr, room for 3, count 3
    bool getFilled;      // the get's array and count hold the reply
};
void PrintTo(const Rule& r, std::ostream* os) { *os << r.what; }

sim::ConfigFault Segs(std::vector<Bytes> segments, const char* returnCode = nullptr, bool noBody = false) {
    sim::ConfigFault f;
    f.segments = std::move(segments);
    if (returnCode) f.returnCode = returnCode;
    f.noBody = noBody;
    return f;
}

const Bytes kTwoEntries = Pattern(2 * 56, 9);

class ResultRule : public ::testing::TestWithParam<Rule> {};

TEST_P(ResultRule, ChoosesTheResult) {
    const Rule& r = GetParam();
    Recorder rec;
    rec.Script("ZU_SRDK_GUI_SetAttr", r.fault);
    rec.Script("ZU_SRDK_MEDIA_GetAudioAttr", r.fault);
    Bytes record(40, 1);
    EXPECT_EQ(r.set, ZU_SRDK_GUI_SetAttr(rec.handle, record.data()));

    Bytes array(3 * 56, kUntouched);
    std::int32_t count = 3;
    EXPECT_EQ(r.get, ZU_SRDK_MEDIA_GetAudioAttr(rec.handle, 0, array.data(), &count));
    if (r.getFilled) {
        EXPECT_EQ(2, count);
        EXPECT_EQ(kTwoEntries, Bytes(array.begin(), array.begin() + 112));
    } else {
        EXPECT_EQ(3, count);
        EXPECT_EQ(Bytes(3 * 56, kUntouched), array);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ResultRule,
    ::testing::Values(
        Rule{"success", Segs({kTwoEntries, Word(2)}), 0, 0, true},
        Rule{"return_code", Segs({kTwoEntries, Word(2)}, "0x80000001"), kRecorderFailure, kRecorderFailure, true},
        Rule{"return_code_decimal", Segs({kTwoEntries, Word(2)}, "7"), 7, 7, true},
        Rule{"segment_mismatch", Segs({kTwoEntries}), 0, ERR_MCTP_MISMATCH, false},
        Rule{"too_many_segments", Segs({kTwoEntries, Word(2), Word(2)}), 0, ERR_MCTP_MISMATCH, false},
        Rule{"no_segments", Segs({}), 0, 0, false},
        Rule{"no_segments_failure", Segs({}, "0x80000001"), kRecorderFailure, kRecorderFailure, false},
        // The body of a reply to a set call is not looked at; a get needs one.
        Rule{"no_body", Segs({}, "0x80000001", true), kRecorderFailure, ERR_VSCP_NULL_ARG, false},
        Rule{"no_body_success", Segs({}, nullptr, true), 0, ERR_VSCP_NULL_ARG, false},
        // Whatever the recorder answers is its own, even the largest positive code.
        Rule{"no_body_largest_code", Segs({}, "0x7FFFFFFF", true), 0x7FFFFFFF, ERR_VSCP_NULL_ARG, false},

        Rule{"status_404", Status(404), ERR_MCTP_NOT_FOUND, ERR_MCTP_NOT_FOUND, false}),
    [](const ::testing::TestParamInfo<Rule>& i) { return std::string(i.param.what); });

// A set call answers the recorder's code once its status line was read,
// whatever the code: one that a client could use as a marker too.
TEST(ResultRules, SetCallWithAnUnreadableBodyGetsTheRecorderCodeBack) {
    Recorder rec;
    for (const char* code : {"0x7FFFFFFF", "0x80000001", "0"}) {
        sim::MctpReply r;
        r.headers = {{"Return-Code", code}};
        r.useRawBody = true;
        r.rawBody = {'n', 'o', 't', ' ', 'H', 'D', 'P', '\r', '\n'};
        rec.server.Enqueue(r);
        std::uint32_t expected = 0;
        std::sscanf(code, "%x", &expected);
        EXPECT_EQ(static_cast<ZuResult>(expected), ZU_SRDK_DEV_SaveFlash(rec.handle)) << code;
    }
}

TEST(ResultRules, MissingReturnCodeCountsAsZero) {
    Recorder rec;
    sim::ConfigFault f;
    f.omitReturnCode = true;
    rec.Script("ZU_SRDK_DEV_SaveFlash", f);
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(rec.handle));
}

// A call that fails before any status line is read returns the client's
// code, for a set call as for a get.
TEST(ResultRules, FailureBeforeTheStatusLineIsTheClientCode) {
    Recorder rec;
    rec.server.Enqueue([] {
        sim::MctpReply r;
        r.action = sim::MctpReply::Action::Close;
        return r;
    }());
    EXPECT_EQ(ERR_VSCP_RECV_FAILED, ZU_SRDK_DEV_SaveFlash(rec.handle));
    EXPECT_EQ(1u, rec.server.RequestCount());

    // A closed port: the connect fails.
    const auto [address, port] = UnreachableRecorder();
    DeviceHandle h = ZU_SRDK_Open_Device(address.c_str(), port, "admin", "", 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(-1, ZU_SRDK_DEV_SaveFlash(h));
    std::int32_t count = 1;
    Bytes array(56, kUntouched);
    EXPECT_EQ(-1, ZU_SRDK_MEDIA_GetAudioAttr(h, 0, array.data(), &count));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_Close_Device(nullptr));
    EXPECT_EQ(0, ZU_SRDK_Close_Device(h));
}

TEST(ResultRules, CallAfterAFailedOneIsIndependent) {
    Recorder rec;
    rec.Script("ZU_SRDK_GUI_GetAttr", Status(500));
    Bytes record(40, kUntouched);
    EXPECT_EQ(500, ZU_SRDK_GUI_GetAttr(rec.handle, record.data()));
    rec.store.ClearScripts();
    EXPECT_EQ(0, ZU_SRDK_GUI_GetAttr(rec.handle, record.data()));
    EXPECT_EQ(Bytes(40, 0), record);  // the store's default
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(rec.handle));
}

}  // namespace
