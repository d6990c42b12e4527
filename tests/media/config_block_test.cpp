// The configuration block, read whole and written whole.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

// Checks that a recorder's configuration block can be read whole with command 14 and written whole
// with command 15. A test scripts the simulator through Recorder(), makes the call on a
// ConfigBlock, then compares the return code, the caller's block and what the simulator logged.
// The fixture opens the device first, because the calls need its handle. kBody is the offset where
// a request's body starts.
constexpr std::size_t kBody = 20;

// The i >> 9 term matters because i * 11 alone repeats every 256 bytes. With it, byte 512 is seed
// + 1 instead of seed, so a chunk that is lost or doubled shows up in the comparison.
std::vector<unsigned char> Pattern(std::size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed + i * 11 + (i >> 9));
    return v;
}

class ConfigBlocks : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        if (HasFatalFailure()) return;
        OpenDevice();
    }
    sim::DeviceCommandsSim& Recorder() { return sim.Commands(); }
};

TEST_F(ConfigBlocks, ReadsOfEverySize) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(5000), std::size_t(1) << 20}) {
        const std::vector<unsigned char> data = Pattern(size, static_cast<unsigned>(size));
        // The text number runs from -4711 at size 0 to 289 at size 5000, so both signs are
        // covered.
        Recorder().SetConfig(-4711 + static_cast<std::int32_t>(size), data);
        ConfigBlock block{};
        ASSERT_EQ(0, ZU_DVR_NET_GetAllConfigParaEx(device, &block)) << size;
        EXPECT_EQ(static_cast<std::int32_t>(size), block.size);
        EXPECT_EQ(-4711 + static_cast<std::int32_t>(size), block.textNumber);
        // Holds for size 0 too: an empty configuration still yields a non-null pointer.
        ASSERT_NE(nullptr, block.data);
        EXPECT_EQ(data, std::vector<unsigned char>(static_cast<unsigned char*>(block.data),
                                                   static_cast<unsigned char*>(block.data) + size));
    }
    const sim::Request r = sim.Requests(14).back();
    EXPECT_EQ(14u, r.BE32(4));
    // A length of 20 counts the header alone, so the read request announces no body.
    EXPECT_EQ(20u, r.BE32(16));
    for (std::size_t i = kBody; i < r.raw.size(); ++i) ASSERT_EQ(0, r.raw[i]);
}

TEST_F(ConfigBlocks, AReadCutShortFailsButKeepsTheAnnouncedSize) {
    Recorder().SetConfig(12, Pattern(4000, 1));
    Recorder().SetConfigShortBy(100);
    ConfigBlock block{};
    // A marker value: the failed read must leave this pointer alone although it has already filled
    // in size and textNumber.
    block.data = &block;
    EXPECT_EQ(ERR_RECEIVE, ZU_DVR_NET_GetAllConfigParaEx(device, &block));
    EXPECT_EQ(4000, block.size);
    EXPECT_EQ(12, block.textNumber);
    EXPECT_EQ(&block, block.data);
}

TEST_F(ConfigBlocks, ARefusedReadChangesNothing) {
    Recorder().SetFault(14, sim::CommandFault{0x4444});
    // Non-zero start values, so that a refusal that cleared or filled the fields would show.
    ConfigBlock block{7, 8, 9, nullptr};
    EXPECT_EQ(0x4444, ZU_DVR_NET_GetAllConfigParaEx(device, &block));
    EXPECT_EQ(8, block.size);
    EXPECT_EQ(9, block.textNumber);
}

TEST_F(ConfigBlocks, AWriteSendsTheDataAfterItsAnnouncement) {
    std::vector<unsigned char> data = Pattern(std::size_t(1) << 20, 3);
    ConfigBlock block{0, static_cast<std::int32_t>(data.size()), 0, data.data()};
    ASSERT_EQ(0, ZU_DVR_NET_SetAllConfigParaEx(device, &block));
    EXPECT_EQ(data, Recorder().ConfigWritten());
    const sim::Request r = sim.Requests(15).back();
    // 44 is the 20-byte header, 20 zero bytes and the 4-byte data size, which is little-endian,
    // unlike the header fields.
    EXPECT_EQ(44u, r.BE32(16));
    for (std::size_t i = kBody; i < kBody + 20; ++i) EXPECT_EQ(0, r.raw[i]);
    EXPECT_EQ(data.size(), r.LE32(kBody + 20));
    for (std::size_t i = kBody + 24; i < r.raw.size(); ++i) ASSERT_EQ(0, r.raw[i]);

    // Null data is accepted when the size is 0, and the empty write replaces the megabyte stored
    // above.
    ConfigBlock empty{0, 0, 0, nullptr};
    EXPECT_EQ(0, ZU_DVR_NET_SetAllConfigParaEx(device, &empty));
    EXPECT_TRUE(Recorder().ConfigWritten().empty());
}

TEST_F(ConfigBlocks, AWriteRefusedAtItsAnnouncementSendsNoData) {
    Recorder().SetFault(15, sim::CommandFault{0x5555});
    std::vector<unsigned char> data = Pattern(100, 3);
    ConfigBlock block{0, 100, 0, data.data()};
    EXPECT_EQ(0x5555, ZU_DVR_NET_SetAllConfigParaEx(device, &block));
    EXPECT_TRUE(Recorder().ConfigWritten().empty());
}

TEST_F(ConfigBlocks, AWriteAnswerLongerThanItsBufferIsRefused) {
    // 500 bytes is the longest answer accepted and 501 the first refused. The second write also
    // shows that the failure leaves the device usable.
    Recorder().SetConfigWriteAnswerSize(501);
    std::vector<unsigned char> data = Pattern(100, 3);
    ConfigBlock block{0, 100, 0, data.data()};
    EXPECT_EQ(ERR_RECEIVE, ZU_DVR_NET_SetAllConfigParaEx(device, &block));
    Recorder().SetConfigWriteAnswerSize(500);
    EXPECT_EQ(0, ZU_DVR_NET_SetAllConfigParaEx(device, &block));
}

TEST_F(ConfigBlocks, AWriteWithoutDataOrWithANegativeSizeIsRefused) {
    ConfigBlock noData{0, 10, 0, nullptr};
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SetAllConfigParaEx(device, &noData));
    unsigned char byte = 0;
    ConfigBlock negative{0, -1, 0, &byte};
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SetAllConfigParaEx(device, &negative));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SetAllConfigParaEx(device, nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetAllConfigParaEx(device, nullptr));
    // The argument checks come before any traffic.
    EXPECT_TRUE(sim.Requests(15).empty());
}

}  // namespace
