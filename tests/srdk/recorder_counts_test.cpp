// The count a recorder answers to an array get: a negative one is a broken
// reply, a larger one than the caller's room is handed on while only the
// room is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>

#include "tests/srdk/srdk_support.h"

using namespace srdktest;

namespace {

constexpr unsigned char kUntouched = 0xEE;
constexpr std::int32_t kRoom = 2;  // entries the caller offers
constexpr std::size_t kSlack = 3;  // entries of memory past the room, never to be written

struct CountCase {
    const char* function;
    std::int32_t replied;   // the recorder's count
    std::size_t sent;       // entries of data the recorder sends
    ZuResult result;
    std::int32_t count;     // the caller's count afterwards
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.function << " answering " << c.replied; }

ZuResult CallWithRoom(const Export& e, DeviceHandle h, void* array, std::int32_t* count) {
    return e.shape == Shape::IndexedArrayGet ? e.As<ZuSrdkIndexedArrayGetFn>()(h, 0, array, count)
                                             : e.As<ZuSrdkArrayGetFn>()(h, array, count);
}

class RecorderCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecorderCount, IsCheckedAndOnlyTheRoomIsWritten) {
    const CountCase& c = GetParam();
    const Export& e = ExportNamed(c.function);
    ASSERT_NE(Shape::None, e.shape);
    Recorder rec;
    const Bytes data = Pattern(c.sent * e.size, 5);
    rec.Reply(c.function, {data, Word(c.replied)});

    Bytes array((kRoom + kSlack) * e.size, kUntouched);
    std::int32_t count = kRoom;
    EXPECT_EQ(c.result, CallWithRoom(e, rec.handle, array.data(), &count));
    EXPECT_EQ(c.count, count);
    const std::size_t written = std::min<std::size_t>(c.sent, kRoom) * e.size;
    EXPECT_EQ(Bytes(data.begin(), data.begin() + static_cast<long>(written)),
              Bytes(array.begin(), array.begin() + static_cast<long>(written)));
    for (std::size_t i = written; i < array.size(); ++i) ASSERT_EQ(kUntouched, array[i]) << "byte " << i;
}

// One export of each shape that hands the recorder's count on.
constexpr const char* kIndexed = "ZU_SRDK_MEDIA_GetAudioAttr";
constexpr const char* kPlain = "ZU_SRDK_MEDIA_GetOsd";
constexpr const char* kNoCountSent = "ZU_SRDK_SYS_USERMNG_GetAuthorityList";

const CountCase kCases[] = {
    {kIndexed, -5, 2, ERR_MCTP_MISMATCH, kRoom},
    {kPlain, -1, 2, ERR_MCTP_MISMATCH, kRoom},
    {kNoCountSent, INT_MIN, 2, ERR_MCTP_MISMATCH, kRoom},
    {kIndexed, INT_MAX, 3, 0, INT_MAX},
    {kPlain, 1000, 4, 0, 1000},
    {kNoCountSent, 3, 3, 0, 3},
    {kIndexed, 1, 1, 0, 1},
    {kPlain, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Replies, RecorderCount, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CountCase>& i) {
                             std::string n = std::string(i.param.function).substr(8) + "_" +
                                             std::to_string(i.param.replied);
                             for (char& ch : n)
                                 if (ch == '-') ch = 'm';
                             return n;
                         });

// A negative count with a failure of the recorder's own: its code wins, and
// the negative count still does not reach the caller.
TEST(RecorderCountEdges, NegativeCountWithARecorderFailure) {
    Recorder rec;
    sim::ConfigFault f;
    f.segments = std::vector<Bytes>{Pattern(2 * 56, 5), Word(-7)};
    f.returnCode = "0x80000001";
    rec.Script(kIndexed, f);
    Bytes array(kRoom * 56, kUntouched);
    std::int32_t count = kRoom;
    EXPECT_EQ(static_cast<ZuResult>(0x80000001u), ZU_SRDK_MEDIA_GetAudioAttr(rec.handle, 0, array.data(), &count));
    EXPECT_EQ(kRoom, count);
}

// The count a recorder hands on sizes a second call that gets everything.
TEST(RecorderCountEdges, LargerCountSizesASecondCall) {
    Recorder rec;
    const Bytes five = Pattern(5 * 40, 8);
    rec.Reply("ZU_SRDK_MEDIA_GetAVBindAttr", {five, Word(5)});
    Bytes small(kRoom * 40, kUntouched);
    std::int32_t count = kRoom;
    ASSERT_EQ(0, ZU_SRDK_MEDIA_GetAVBindAttr(rec.handle, small.data(), &count));
    ASSERT_EQ(5, count);
    Bytes all(static_cast<std::size_t>(count) * 40, kUntouched);
    ASSERT_EQ(0, ZU_SRDK_MEDIA_GetAVBindAttr(rec.handle, all.data(), &count));
    EXPECT_EQ(5, count);
    EXPECT_EQ(five, all);
    EXPECT_EQ((std::vector<Bytes>{Word(5)}), Segments(rec.Last()));
}

}  // namespace
