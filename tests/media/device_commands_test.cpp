// The one-shot device commands against the simulated recorder: the request
// each one sends, what it copies back, and the recorder's faults.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <vector>

#include "ZuDvrNet.h"
#include "sim/media/jpeg_picture.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

// Header fields and body as the documentation lays them out.
constexpr std::size_t kBody = 20;
// Four different bytes with a clear top bit, so an answer code read in the wrong byte order would
// not compare equal.
constexpr std::int32_t kRefusal = 0x1234ABCD;

// Opens a device for each test and gives access to the simulator's command state and to the
// requests it logged. The tests call one exported function, then use Last and ExpectFrame to check
// what went over the wire.
class DeviceCommands : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before a device is opened.
        if (HasFatalFailure()) return;
        OpenDevice();
    }
    sim::DeviceCommandsSim& Recorder() { return sim.Commands(); }
    // The returned reference points into requests_, so it is valid until the next call of Last,
    // which replaces the vector. If nothing was logged, the failure is recorded and an empty
    // request is added, because back() on an empty vector is undefined.
    const sim::Request& Last(std::uint32_t command) {
        requests_ = sim.Requests(command);
        EXPECT_FALSE(requests_.empty()) << command;
        if (requests_.empty()) requests_.emplace_back();
        return requests_.back();
    }
    // The header and the zero bytes behind a body of bodySize bytes.
    void ExpectFrame(const sim::Request& r, std::uint32_t command, std::uint32_t msgLength, std::size_t bodySize) {
        // Header fields are big-endian. msgLength and bodySize are separate because they don't
        // always agree: a snapshot request announces 20 yet carries 28 body bytes, and a PTZ
        // request announces 52 with 12 in use. The loop requires zeros from the end of the body to
        // the end of the request.
        EXPECT_EQ(1u, r.BE32(0));
        EXPECT_EQ(command, r.BE32(4));
        EXPECT_EQ(0u, r.BE32(12));
        EXPECT_EQ(msgLength, r.BE32(16));
        for (std::size_t i = kBody + bodySize; i < r.raw.size(); ++i) ASSERT_EQ(0, r.raw[i]) << "byte " << i;
    }

    // Holds the copy that Last returns a reference into.
    std::vector<sim::Request> requests_;
};

// The commands whose body is the caller's block and whose read form copies
// the answer body back into it.
using BlockExport = ZuResult(ZU_STDCALL*)(DeviceHandle, void*);
// One row of the table. size is the length of the caller's block, and msgLength is that plus the
// 20-byte header, for example 32 + 20 = 52. read tells whether the answer body is copied back into
// the block.
struct BlockCase {
    const char* name;
    BlockExport call;
    std::uint32_t command;
    std::uint32_t msgLength;
    std::size_t size;
    bool read;
};
// Lets GoogleTest print a failing parameter by name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& o, const BlockCase& c) { return o << c.name; }

// The colour pair shares command 29, so the direction can't be told from the command and needs the
// read flag. Time and access rights use a different command for each direction.
const BlockCase kBlockCases[] = {
    {"GetChannelColor", &ZU_DVR_NET_GetChannelColor, 29, 52, 32, true},
    {"SetChannelColor", &ZU_DVR_NET_SetChannelColor, 29, 52, 32, false},
    {"GetDeviceDataTime", &ZU_DVR_NET_GetDeviceDataTime, 158, 36, 16, true},
    {"SetDeviceDataTime", &ZU_DVR_NET_SetDeviceDataTime, 30, 36, 16, false},
    {"GetAccessRight", &ZU_DVR_NET_GetAccessRight, 32, 500, 480, true},
    {"SetAccessRight", &ZU_DVR_NET_SetAccessRight, 31, 116, 96, false},
};

// Runs the same checks over every row of kBlockCases, comparing the caller's block with the state
// the simulator keeps for that command.
class BlockCommands : public DeviceCommands, public ::testing::WithParamInterface<BlockCase> {
protected:
    // A non-constant fill, so that bytes sent from the wrong offset would differ. It wraps at 256:
    // byte 32 is 0xA0 + 96, which is stored as 0.
    std::vector<unsigned char> CallerBlock() const {
        std::vector<unsigned char> block(GetParam().size);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(0xA0 + i * 3);
        return block;
    }
    // What the recorder holds for this command.
    std::vector<unsigned char> RecorderState() {
        const BlockCase& c = GetParam();
        // Copies the simulator's differing containers into one vector type, so that they can be
        // compared with the caller's block.
        auto v = [](const auto& a) { return std::vector<unsigned char>(a.begin(), a.end()); };
        if (c.command == 29) return v(Recorder().Colour());
        if (c.command == 158 || c.command == 30) return v(Recorder().Time());
        if (c.command == 32) return v(Recorder().AccessRead());
        // Of the commands in the table, only 31, the access right write, gets this far.
        return v(Recorder().AccessWritten());
    }
};

TEST_P(BlockCommands, SendTheCallersBlockAndCopyTheAnswerBack) {
    const BlockCase& c = GetParam();
    std::vector<unsigned char> block = CallerBlock();
    const std::vector<unsigned char> sent = block;
    // Taken before the call, since a write changes what the recorder holds.
    const std::vector<unsigned char> held = RecorderState();
    ASSERT_EQ(0, c.call(device, block.data()));

    const sim::Request& r = Last(c.command);
    ExpectFrame(r, c.command, c.msgLength, c.size);
    EXPECT_EQ(0, std::memcmp(sent.data(), r.raw.data() + kBody, c.size));
    // The access right read announces 500 of 1024 bytes, and the other 524 must arrive as zeros.
    if (c.command == 32) {
        EXPECT_EQ(std::vector<unsigned char>(1024 - 500, 0), Recorder().AccessRequestTail());
    }
    if (c.read) {
        EXPECT_EQ(held, block);  // the answer body, exactly the block's size
    } else {
        EXPECT_EQ(sent, block);
        // After a write the recorder's state must equal the block that was sent.
        EXPECT_EQ(sent, RecorderState());
    }
    // A one-shot command must not leave its connection open once it has returned.
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));
    EXPECT_TRUE(sim.Malformed().empty()) << sim.Malformed().front();
}

TEST_P(BlockCommands, ARefusalIsReturnedAndTheBlockStaysAsItWas) {
    const BlockCase& c = GetParam();
    Recorder().SetFault(c.command, sim::CommandFault{kRefusal});
    std::vector<unsigned char> block = CallerBlock();
    const std::vector<unsigned char> before = block;
    // The recorder's own code comes back unchanged, not mapped to a library error.
    EXPECT_EQ(kRefusal, c.call(device, block.data()));
    EXPECT_EQ(before, block);
}

TEST_P(BlockCommands, AnAnswerCutShortFailsAndTheBlockStaysAsItWas) {
    const BlockCase& c = GetParam();
    sim::CommandFault cut;
    // For a read, the cut comes one byte before the end: 8 head bytes plus a 32-byte body gives
    // 39. A write needs no body, so its answer is cut inside the head, after 5 bytes.
    cut.closeAfter = c.read ? 8 + c.size - 1 : 5;
    Recorder().SetFault(c.command, cut);
    std::vector<unsigned char> block = CallerBlock();
    const std::vector<unsigned char> before = block;
    EXPECT_EQ(ERR_RECEIVE, c.call(device, block.data()));
    // The partly received body must not reach the caller's block.
    EXPECT_EQ(before, block);
}

TEST_P(BlockCommands, AReadAnsweredWithoutItsBodyFailsInsteadOfReturningTheRequest) {
    const BlockCase& c = GetParam();
    sim::CommandFault headOnly;
    headOnly.headOnly = true;
    Recorder().SetFault(c.command, headOnly);
    std::vector<unsigned char> block = CallerBlock();
    const std::vector<unsigned char> before = block;
    // A write is complete with the answer head alone. A read without a body has to fail, or the
    // caller would take its own unchanged bytes for the recorder's.
    EXPECT_EQ(c.read ? ERR_RECEIVE : 0, c.call(device, block.data()));
    EXPECT_EQ(before, block);
}

// The row's name becomes the test's suffix, so names in the table must be unique and made of
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Table, BlockCommands, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST_F(DeviceCommands, ASilentRecorderFailsAfterTheFiveSecondWait) {
    sim::CommandFault silent;
    silent.silent = true;
    Recorder().SetFault(29, silent);
    unsigned char block[32] = {1, 2, 3};
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(ERR_RECEIVE, ZU_DVR_NET_GetChannelColor(device, block));
    const std::uint32_t took = plat::TickMs() - start;
    // The lower limit leaves 100 ms for clock granularity below the five seconds, and the upper
    // one leaves room for a slow machine.
    EXPECT_GE(took, 4900u);
    EXPECT_LT(took, 8000u);
    EXPECT_EQ(1, block[0]);
}

TEST_F(DeviceCommands, PtzMaskTakesTheChannelModulo32AndNoAnswerIsAwaited) {
    const struct {
        std::int32_t channel;
        std::uint32_t mask;
    } cases[] = {{0, 0x1}, {5, 0x20}, {31, 0x80000000u}, {32, 0x1}, {33, 0x2}};
    std::size_t n = 0;
    for (const auto& c : cases) {
        // The second word is negative to show that it goes out as its plain bit pattern,
        // 0xFFFFFFFE.
        std::int32_t words[2] = {0x01020304, -2};
        ASSERT_EQ(0, ZU_DVR_NET_PZTAction(device, words, c.channel, 77)) << c.channel;
        ++n;
        // The call returns without an answer, so the simulator may not have logged the request
        // yet. Waiting for the count to reach n also makes sure that Last returns this round's
        // request and not the previous one.
        ASSERT_TRUE(WaitUntil([&] { return sim.Requests(24).size() == n; }));
        const sim::Request& r = Last(24);
        ExpectFrame(r, 24, 52, 12);
        // The body is little-endian: the mask first, then the caller's two words. The last
        // argument, 77, is not among them.
        EXPECT_EQ(c.mask, r.LE32(kBody)) << c.channel;
        EXPECT_EQ(0x01020304u, r.LE32(kBody + 4));
        EXPECT_EQ(0xFFFFFFFEu, r.LE32(kBody + 8));
    }
    std::int32_t words[2] = {0, 0};
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_PZTAction(nullptr, words, 0, 0));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_PZTAction(device, nullptr, 0, 0));
}

TEST_F(DeviceCommands, ShutdownTakesAnyAnswerOfFourBytes) {
    const struct {
        std::size_t answer;
        std::int32_t refusal;
        ZuResult expected;
    } cases[] = {{4, 0, 0}, {500, 0, 0}, {8, kRefusal, 0}, {3, 0, ERR_CONNECT}};
    for (const auto& c : cases) {
        Recorder().SetShutdownAnswerSize(c.answer);
        Recorder().SetFault(18, sim::CommandFault{c.refusal});
        EXPECT_EQ(c.expected, ZU_DVR_NET_ShutDownMachine(device, 0x01020304)) << c.answer;
        const sim::Request& r = Last(18);
        ExpectFrame(r, 18, 28, 4);
        // This body is big-endian, unlike the PTZ body.
        EXPECT_EQ(0x01020304u, r.BE32(kBody));
    }
}

TEST_F(DeviceCommands, CalendarOfAMonth) {
    DvrDate date{};
    date.year = 26;
    date.month = 11;
    date.day = 9;  // not sent
    std::int32_t word = 0;
    ASSERT_EQ(0, ZU_DVR_NET_GetVideoFileCalendar(device, date, 0, &word));
    EXPECT_EQ(sim::DeviceCommandsSim::CalendarWord(26, 11), static_cast<std::uint32_t>(word));
    const sim::Request& r = Last(17);
    // The two body bytes are the year and the month, as single bytes.
    ExpectFrame(r, 17, 24, 2);
    EXPECT_EQ(26, r.raw[kBody]);
    EXPECT_EQ(11, r.raw[kBody + 1]);

    Recorder().SetFault(17, sim::CommandFault{kRefusal});
    // A marker that shows a refusal leaves the caller's word untouched.
    word = 5;
    EXPECT_EQ(kRefusal, ZU_DVR_NET_GetVideoFileCalendar(device, date, 0, &word));
    EXPECT_EQ(5, word);
    // 100 is refused before sending, while 26 is accepted above.
    date.year = 100;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetVideoFileCalendar(device, date, 0, &word));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetVideoFileCalendar(device, DvrDate{}, 0, nullptr));
}

// Bad arguments are reported ahead of ERR_NOT_SUPPORTED, so a caller sees the latter only once its
// arguments pass. The month is left at 0 here, and that does not count as a bad argument.
TEST_F(DeviceCommands, LogCalendarIsNotSupportedAfterItsChecks) {
    DvrDate date{};
    date.year = 26;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetLogCalendar(device, date, ""));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetLogCalendar(device, date, nullptr));
    EXPECT_EQ(ERR_NOT_SUPPORTED, ZU_DVR_NET_GetLogCalendar(device, date, "log"));
    date.year = 100;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetLogCalendar(device, date, "log"));
    // Leaves room for no commands other than 10 and 25, so the calendar calls sent nothing of
    // their own.
    EXPECT_TRUE(sim.Requests().size() == sim.Requests(10).size() + sim.Requests(25).size());
}

// Adds a picture buffer with 16 spare bytes, so that a write past the accepted maximum can be
// noticed.
class Snapshots : public DeviceCommands {
protected:
    // The largest picture the call accepts; one byte more is refused.
    static constexpr std::size_t kBuffer = 204792;
    // Zero-filled because the call refuses a buffer whose first byte is not 0.
    std::vector<char> buffer = std::vector<char>(kBuffer + 16, 0);
};

TEST_F(Snapshots, ThePictureAndItsLength) {
    // The request carries a time, and this one, taken just before the call, gives the year to
    // expect.
    ZuSystemTime before{};
    plat::UtcTime(&before);
    std::int32_t length = 0;
    ASSERT_EQ(0, ZU_DVR_NET_Snapshot(device, 3, buffer.data(), &length));
    const std::vector<unsigned char> picture = sim::BuiltInPicture(3);
    ASSERT_EQ(static_cast<std::int32_t>(picture.size()), length);
    EXPECT_EQ(picture, std::vector<unsigned char>(buffer.begin(), buffer.begin() + length));
    // Nothing may be written behind the picture.
    EXPECT_EQ(0, buffer[picture.size()]);
    const sim::Request& r = Last(34);
    // The announced length is the bare header, although 28 body bytes follow it.
    ExpectFrame(r, 34, 20, 28);
    EXPECT_EQ(1u, r.LE32(kBody));
    EXPECT_EQ(3u, r.LE32(kBody + 4));
    // The time starts at body offset 8 as little-endian 16-bit fields, year first and month
    // second.
    EXPECT_EQ(before.wYear, r.raw[kBody + 8] | (r.raw[kBody + 9] << 8));
    const unsigned month = r.raw[kBody + 10] | (r.raw[kBody + 11] << 8);
    EXPECT_TRUE(month >= 1 && month <= 12);
    EXPECT_EQ(28u, r.LE32(kBody + 24));
}

TEST_F(Snapshots, TheLargestPictureFitsAndALargerOneIsRefused) {
    Recorder().SetSnapshotSize(kBuffer);
    std::int32_t length = 0;
    ASSERT_EQ(0, ZU_DVR_NET_Snapshot(device, 15, buffer.data(), &length));
    EXPECT_EQ(static_cast<std::int32_t>(kBuffer), length);
    // Checking the last byte shows that the picture was filled to its end and not merely reported
    // with the full length.
    EXPECT_EQ(sim::DeviceCommandsSim::PictureByte(15, kBuffer - 1), static_cast<unsigned char>(buffer[kBuffer - 1]));
    EXPECT_EQ(0, buffer[kBuffer]);

    Recorder().SetSnapshotSize(kBuffer + 1);
    // The first picture is still in buffer, and a non-zero first byte would be refused as an
    // argument error before the recorder was asked. length is reset for the same reason.
    std::vector<char> fresh(kBuffer + 16, 0);
    length = 0;
    EXPECT_EQ(ERR_RECEIVE, ZU_DVR_NET_Snapshot(device, 15, fresh.data(), &length));
    EXPECT_EQ(0, length);
    // An oversized picture is refused without a single byte being copied.
    EXPECT_EQ(std::vector<char>(kBuffer + 16, 0), fresh);
}

TEST_F(Snapshots, ArgumentChecks) {
    std::int32_t length = 0;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Snapshot(device, 16, buffer.data(), &length));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Snapshot(device, -1, buffer.data(), &length));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Snapshot(device, 0, nullptr, &length));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Snapshot(device, 0, buffer.data(), nullptr));
    // Both outputs must be zero on entry: first a used buffer is refused, then a non-zero length.
    buffer[0] = 'x';
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Snapshot(device, 0, buffer.data(), &length));
    buffer[0] = 0;
    length = 1;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Snapshot(device, 0, buffer.data(), &length));
    EXPECT_TRUE(sim.Requests(34).empty());
}

TEST_F(DeviceCommands, FormatTwiceIsRefusedWhileTheFirstRuns) {
    // Keeps the first format running long enough for the second call to meet it.
    Recorder().SetFormatDelayMs(1500);
    std::int32_t args[2] = {0x0A0B0C0D, 9};
    ASSERT_EQ(0, ZU_DVR_NET_FormatHdd(device, args));
    EXPECT_EQ(ERR_BUSY, ZU_DVR_NET_FormatHdd(device, args));
    // The call returns before its worker has sent anything, so the request must be waited for.
    ASSERT_TRUE(WaitUntil([&] { return !sim.Requests(20).empty(); }));
    const sim::Request& r = Last(20);
    ExpectFrame(r, 20, 28, 8);
    // The body is the number 1 and then args[0], both little-endian; args[1] is not sent.
    EXPECT_EQ(1u, r.LE32(kBody));
    EXPECT_EQ(0x0A0B0C0Du, r.LE32(kBody + 4));
    // The worker clears busy when it ends: a further format starts.
    Recorder().SetFormatDelayMs(0);
    // The polled condition is itself the call under test. It returns ERR_BUSY until the worker
    // ends, and the first 0 means that a new format has started.
    EXPECT_TRUE(WaitUntil([&] { return ZU_DVR_NET_FormatHdd(device, args) == 0; }));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_FormatHdd(device, nullptr));
}

TEST_F(DeviceCommands, AFormatThatFailsAtOnceLeavesTheDeviceFreeForTheNext) {
    sim.Stop();  // nothing listens: the worker's connect fails at once
    std::int32_t args[2] = {1, 0};
    // Success here only says that the worker was started; the failed connect is not reported to
    // the caller.
    ASSERT_EQ(0, ZU_DVR_NET_FormatHdd(device, args));
    // If the failing worker left busy set, this would never return 0 and the wait would run out.
    EXPECT_TRUE(WaitUntil([&] { return ZU_DVR_NET_FormatHdd(device, args) == 0; }));
}

TEST_F(DeviceCommands, StreamVolumeIsNotSupported) {
    EXPECT_EQ(ERR_NOT_SUPPORTED, ZU_DVR_NET_SetStreamVolume(device, 0, 5));
}

}  // namespace
