// The calls that follow no plain shape, and the counts that the library
// refuses before anything is sent.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <string>

#include "tests/srdk/srdk_support.h"

using namespace srdktest;

namespace {

// Arrays are filled with this before a call, so a byte that reads otherwise afterwards was written
// by the library.
constexpr unsigned char kUntouched = 0xEE;

// The bytes depend only on their offset and the fixed seed, so a test can build the same entries
// again to compare, and Entries(20, 72) begins with exactly Entries(16, 72).
Bytes Entries(std::size_t n, std::size_t size) { return Pattern(n * size, 3); }
// Half-open range: from is included, to is not. Nothing checks the bounds, so to must not pass
// b.size().
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}
// An empty tail counts as untouched, so from may equal the size.
bool AllUntouched(const Bytes& b, std::size_t from) {
    for (std::size_t i = from; i < b.size(); ++i)
        if (b[i] != kUntouched) return false;
    return true;
}

// ---- bounded copy: ZU_SRDK_MEDIA_GetStreamEncryptAttr ------------------------

struct BoundedCase {
    std::int32_t count;    // the caller's count
    std::int32_t sent;     // the count the recorder receives
    std::int32_t replied;  // entries the recorder answers with
    std::int32_t result;   // the caller's count afterwards
};
void PrintTo(const BoundedCase& c, std::ostream* os) { *os << c.count << " asked, " << c.replied << " replied"; }

class BoundedCopy : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedCopy, CapsTheCountAndCopiesWhatCame) {
    const BoundedCase c = GetParam();
    Recorder rec;
    Bytes reply = Entries(static_cast<std::size_t>(c.replied), 48);
    // A reply carries two segments in this order: the entries end to end, then their number as a
    // 4-byte word.
    rec.Reply("ZU_SRDK_MEDIA_GetStreamEncryptAttr", {reply, Word(c.replied)});
    // Room for 40 entries, the largest count asked for, so that a copy running past the cap of 16
    // would land inside this array and show up as changed bytes.
    Bytes array(48 * 40, kUntouched);
    std::int32_t count = c.count;
    ASSERT_EQ(0, ZU_SRDK_MEDIA_GetStreamEncryptAttr(rec.handle, 2, array.data(), &count));
    ASSERT_EQ(1u, rec.server.RequestCount());
    // The request holds the index and the capped count: for a caller's count of 40 the second word
    // is 10 00 00 00, that is 16.
    EXPECT_EQ((std::vector<Bytes>{Word(2), Word(c.sent)}), Segments(rec.Last()));
    EXPECT_EQ(c.result, count);
    // With 20 entries replied, 960 bytes arrive but only 16 × 48 = 768 may be copied; with 2
    // replied to a count of 3 it is 96, and the third entry keeps its fill.
    const std::size_t copied = static_cast<std::size_t>(c.result) * 48;
    EXPECT_EQ(Slice(reply, 0, copied), Slice(array, 0, copied));
    EXPECT_TRUE(AllUntouched(array, copied));
}

INSTANTIATE_TEST_SUITE_P(Counts, BoundedCopy,
                         ::testing::Values(BoundedCase{40, 16, 16, 16},  // capped at 16
                                           BoundedCase{40, 16, 20, 16},  // more than asked: cut to 16
                                           BoundedCase{3, 3, 2, 2},      // fewer than asked
                                           BoundedCase{0, 0, 0, 0}),     // nothing asked, nothing offered
                         [](const ::testing::TestParamInfo<BoundedCase>& i) {
                             // Names must be unique within the suite, and two cases share the
                             // count 40, so the replied number is needed to tell them apart.
                             return "count" + std::to_string(i.param.count) + "_replied" +
                                    std::to_string(i.param.replied);
                         });

TEST(BoundedCopyEdges, NegativeCountIsRefusedWithoutSending) {
    Recorder rec;
    Bytes array(48, kUntouched);
    std::int32_t count = -1;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_MEDIA_GetStreamEncryptAttr(rec.handle, 0, array.data(), &count));
    // The zero spans the recorder's whole life, including the open in its constructor, so it also
    // relies on ZU_SRDK_Open_Device making no connection.
    EXPECT_EQ(0, rec.server.Accepted());
    EXPECT_EQ(-1, count);
}

TEST(BoundedCopyEdges, ReplyWithoutSegmentsGivesNoEntries) {
    Recorder rec;
    rec.Reply("ZU_SRDK_MEDIA_GetStreamEncryptAttr", {});
    Bytes array(48 * 4, kUntouched);
    std::int32_t count = 4;
    EXPECT_EQ(0, ZU_SRDK_MEDIA_GetStreamEncryptAttr(rec.handle, 0, array.data(), &count));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(AllUntouched(array, 0));
}

TEST(BoundedCopyEdges, ShortArraySegmentHandsOutZerosNotStaleMemory) {
    Recorder rec;
    // The count word promises two entries while the array segment holds the 48 bytes of one.
    rec.Reply("ZU_SRDK_MEDIA_GetStreamEncryptAttr", {Entries(1, 48), Word(2)});
    Bytes array(48 * 2, kUntouched);
    std::int32_t count = 2;
    EXPECT_EQ(0, ZU_SRDK_MEDIA_GetStreamEncryptAttr(rec.handle, 0, array.data(), &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(Entries(1, 48), Slice(array, 0, 48));
    // The second entry must be written as zeros. The fill tells this apart from memory that was
    // merely skipped, which would still read 0xEE.
    EXPECT_EQ(Bytes(48, 0), Slice(array, 48, 96));
}

struct BrokenReply {
    const char* what;
    sim::ConfigFault fault;
    ZuResult expected;
};
void PrintTo(const BrokenReply& c, std::ostream* os) { *os << c.what; }

class BufferedCallFailure : public ::testing::TestWithParam<BrokenReply> {};

// A failed call leaves the caller's array and count as they were, for both
// calls with a buffer of their own.
TEST_P(BufferedCallFailure, LeavesTheCallerUntouched) {
    for (const char* fn : {"ZU_SRDK_MEDIA_GetStreamEncryptAttr", "ZU_SRDK_MEDIA_GetVideoAttr"}) {
        SCOPED_TRACE(fn);
        Recorder rec;
        rec.Script(fn, GetParam().fault);
        // Sized for the larger of the two calls, which may fill 16 entries of 72 bytes; the other
        // needs at most 16 × 48.
        Bytes array(72 * 16, kUntouched);
        // A valid count, so the error has to come from the reply and not from the argument check.
        // It also differs from the 2 that some replies carry, so a count copied too early would be
        // noticed.
        std::int32_t count = 3;
        auto call = ExportNamed(fn).As<ZuSrdkIndexedArrayGetFn>();
        EXPECT_EQ(GetParam().expected, call(rec.handle, 0, array.data(), &count));
        EXPECT_EQ(3, count);
        EXPECT_TRUE(AllUntouched(array, 0));
    }
}

sim::ConfigFault Fault(std::vector<Bytes> segments, const char* returnCode = nullptr) {
    sim::ConfigFault f;
    f.segments = std::move(segments);
    // A null returnCode keeps the default that ConfigFault sets, so the reply fails only through
    // its segments.
    if (returnCode) f.returnCode = returnCode;
    return f;
}

// The first case expects the recorder's own code back as the result, although its segments are
// well formed. One segment is a mismatch, whereas a reply with none at all is accepted as zero
// entries.
INSTANTIATE_TEST_SUITE_P(
    Replies, BufferedCallFailure,
    ::testing::Values(BrokenReply{"recorder failure", Fault({Entries(2, 72), Word(2)}, "0x80000001"),
                                  static_cast<ZuResult>(0x80000001u)},
                      BrokenReply{"one segment of two", Fault({Entries(2, 72)}), ERR_MCTP_MISMATCH},
                      BrokenReply{"negative count", Fault({Entries(2, 72), Word(-5)}), ERR_MCTP_MISMATCH},
                      BrokenReply{"count minus one", Fault({Entries(2, 72), Word(-1)}), ERR_MCTP_MISMATCH}),
    [](const ::testing::TestParamInfo<BrokenReply>& i) {
        // Test names may hold only letters, digits and underscores, so "count minus one" becomes
        // count_minus_one.
        std::string n = i.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// ---- fixed count: ZU_SRDK_MEDIA_GetVideoAttr --------------------------------

TEST(FixedCount, AlwaysAsksForSixteenWhateverTheCallerCountHolds) {
    // Even -1 is accepted here, unlike in the bounded call, because the count is only written and
    // never limits the copy. A caller must therefore have room for 16 × 72 = 1152 bytes whatever
    // the count says.
    for (std::int32_t callerCount : {0, 3, 40, -1}) {
        Recorder rec;
        Bytes array(72 * 16, kUntouched);
        std::int32_t count = callerCount;
        rec.Reply("ZU_SRDK_MEDIA_GetVideoAttr", {Entries(16, 72), Word(16)});
        EXPECT_EQ(0, ZU_SRDK_MEDIA_GetVideoAttr(rec.handle, 1, array.data(), &count));
        EXPECT_EQ((std::vector<Bytes>{Word(1), Word(16)}), Segments(rec.Last()));
        EXPECT_EQ(16, count);
        EXPECT_EQ(Entries(16, 72), array);
    }
}

TEST(FixedCount, MoreEntriesThanAskedForStayInsideTheSixteen) {
    Recorder rec;
    Bytes array(72 * 20, kUntouched);  // room past the 16 the call may fill
    std::int32_t count = 0;
    rec.Reply("ZU_SRDK_MEDIA_GetVideoAttr", {Entries(20, 72), Word(20)});
    EXPECT_EQ(0, ZU_SRDK_MEDIA_GetVideoAttr(rec.handle, 0, array.data(), &count));
    EXPECT_EQ(16, count);
    EXPECT_EQ(Slice(Entries(20, 72), 0, 1152), Slice(array, 0, 1152));
    // Entries 17 to 20 of the reply would land from byte 1152 up to 1440, where the fill must
    // survive.
    EXPECT_TRUE(AllUntouched(array, 1152));
}

TEST(FixedCount, ReplyWithoutSegmentsGivesNoEntries) {
    Recorder rec;
    rec.Reply("ZU_SRDK_MEDIA_GetVideoAttr", {});
    Bytes array(72 * 16, kUntouched);
    std::int32_t count = 5;
    EXPECT_EQ(0, ZU_SRDK_MEDIA_GetVideoAttr(rec.handle, 0, array.data(), &count));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(AllUntouched(array, 0));
}

// ---- by-value blocks and calls without blocks ------------------------------

TEST(ByValue, PortIsSentAsTwoLittleEndianBytes) {
    for (const char* fn : {"ZU_SRDK_NET_SetWebServerPort", "ZU_SRDK_NET_SetMctpServerPort"}) {
        Recorder rec;
        EXPECT_EQ(0, ExportNamed(fn).As<ZuSrdkPortSetFn>()(rec.handle, 8080));
        // 8080 is 0x1F90, so the low byte 0x90 goes first.
        EXPECT_EQ((std::vector<Bytes>{{0x90, 0x1F}}), Segments(rec.Last())) << fn;
    }
}

TEST(ByValue, DeleteSendsTheValueItself) {
    Recorder rec;
    EXPECT_EQ(0, ZU_SRDK_SYS_USERMNG_DelUser(rec.handle, 0));
    // Zero is a value like any other here and goes out as a full 4-byte word; the negative one
    // below is not refused either.
    EXPECT_EQ((std::vector<Bytes>{Bytes(4, 0)}), Segments(rec.Last()));
    EXPECT_EQ(0, ZU_SRDK_SYS_USERMNG_DelGroup(rec.handle, -2));
    EXPECT_EQ((std::vector<Bytes>{Word(-2)}), Segments(rec.Last()));
}

TEST(ByValue, ListWithoutCountSendsNothingHoweverLargeTheCount) {
    Recorder rec;
    Bytes array(128 * 50, kUntouched);
    std::int32_t count = 50;
    rec.Reply("ZU_SRDK_SYS_USERMNG_GetAuthorityList", {Entries(50, 128), Word(50)});
    EXPECT_EQ(0, ZU_SRDK_SYS_USERMNG_GetAuthorityList(rec.handle, array.data(), &count));
    sim::MctpRequest r = rec.Last();
    EXPECT_TRUE(r.segments.empty());
    EXPECT_EQ("15", r.Header("Content-Length"));
    EXPECT_EQ(50, count);
    EXPECT_EQ(Entries(50, 128), array);  // the whole count × 128 was offered
}

TEST(ByValue, SetWithCountZeroSendsAnEmptyArrayBlock) {
    Recorder rec;
    // A real address for the array argument, although a count of zero takes no bytes from it.
    unsigned char unused = 0;
    EXPECT_EQ(0, ZU_SRDK_MEDIA_SetOsd(rec.handle, &unused, 0));
    // The empty block keeps its place, so the count is still the second segment.
    EXPECT_EQ((std::vector<Bytes>{Bytes(), Word(0)}), Segments(rec.Last()));
}

// ---- counts whose block length would be negative or too long ----------------

struct BadCount {
    const char* function;
    std::int32_t count;
};
void PrintTo(const BadCount& c, std::ostream* os) { *os << c.function << " with " << c.count; }

class RefusedCount : public ::testing::TestWithParam<BadCount> {};

TEST_P(RefusedCount, IsRefusedBeforeAnythingIsSent) {
    const BadCount c = GetParam();
    const Export& e = ExportNamed(c.function);
    Recorder rec;
    // Only 16 bytes stand behind counts as large as INT_MAX, so the refusal has to come before the
    // library reads or writes the array.
    unsigned char memory[16] = {};
    std::int32_t count = c.count;
    ZuResult rc = -1;
    // The shape in the export table picks the argument list. Set calls take the count by value, so
    // the later check that count is unchanged says something only about the get calls.
    switch (e.shape) {
        case Shape::IndexedArraySet: rc = e.As<ZuSrdkIndexedArraySetFn>()(rec.handle, 0, memory, c.count); break;
        case Shape::ArraySet: rc = e.As<ZuSrdkArraySetFn>()(rec.handle, memory, c.count); break;
        case Shape::IndexedArrayGet: rc = e.As<ZuSrdkIndexedArrayGetFn>()(rec.handle, 0, memory, &count); break;
        case Shape::ArrayGet:
        case Shape::ListGetNoCount: rc = e.As<ZuSrdkArrayGetFn>()(rec.handle, memory, &count); break;
        // FAIL leaves the test body at once. A misspelt function name ends here too, since
        // ExportNamed then answers with Shape::None.
        default: FAIL() << "no count in " << c.function;
    }
    EXPECT_EQ(ERR_INVALID_ARG, rc);
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(0, rec.server.Accepted());
}

// The limits are tight: 6060 × 354370 = 2147482200 still fits in 31 bits and one more entry gives
// 2147488260; 728 × 2949840 = 2147483520 fits and the next gives 2147484248.
INSTANTIATE_TEST_SUITE_P(
    Counts, RefusedCount,
    ::testing::Values(BadCount{"ZU_SRDK_MEDIA_SetAudioAttr", -1}, BadCount{"ZU_SRDK_MEDIA_SetOsd", -1},
                      BadCount{"ZU_SRDK_MEDIA_SetOsd", 354371},        // the first n with 6060 × n past 2^31 - 1
                      BadCount{"ZU_SRDK_MEDIA_GetOsd", INT_MAX},
                      BadCount{"ZU_SRDK_MEDIA_GetAudioAttr", -3},
                      BadCount{"ZU_SRDK_SYS_USERMNG_GetUserList", 2949841},  // the first n with 728 × n past 2^31 - 1
                      BadCount{"ZU_SRDK_SYS_USERMNG_GetAuthorityList", -1},
                      BadCount{"ZU_SRDK_SYS_USERMNG_GetAuthorityList", 16777216}),  // 128 × 2^24 = 2^31
    [](const ::testing::TestParamInfo<BadCount>& i) {
        // Drops the 8 characters of "ZU_SRDK_" and turns the minus sign into a letter, as in
        // MEDIA_SetOsd_m1.
        std::string n = std::string(i.param.function).substr(8) + "_" + std::to_string(i.param.count);
        for (char& ch : n)
            if (ch == '-') ch = 'm';
        return n;
    });

}  // namespace
