// A firmware upgrade against a recorder that trickles the answer of one of
// the upgrade's opening exchanges, a byte a second, each well inside one
// read's wait: the upgrade ends at the bound every exchange has, with
// STATUS_FAILED to the window, and the next upgrade is accepted.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"
#include "support/status_window.h"

using namespace test;

namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::uint32_t kBoundMs = 10000 + ZU_CALL_BOUND_MS;
constexpr std::size_t kFileSize = 4096;
constexpr std::size_t kHeaderBlock = 1024;

// An answer of 8 + body bytes, errorcode 0.
Bytes Answer(std::uint32_t body) {
    // The length field counts its own 8-byte head and goes out low byte first: Answer(1000) is
    // 1,008 bytes long, 0x3F0, and starts F0 03 00 00. The zero fill supplies the errorcode and
    // the body.
    Bytes b(8 + body, 0);
    const std::uint32_t pack = 8 + body;
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(pack >> (8 * i));
    return b;
}

// Waits before each byte in slices of 20 ms, so a stop or the upgrade's own close is noticed at
// once instead of after a full second. The connection is held open at the end, since a close from
// this side would end the upgrade for another reason than its bound.
void Trickle(sim::RecorderSim& s, sim::Connection& c, const Bytes& answer) {
    for (unsigned char b : answer) {
        for (int slept = 0; slept < 1000 && !s.Stopping() && !c.Closed(); slept += 20) plat::SleepMs(20);
        if (s.Stopping() || !c.WriteAll(&b, 1)) return;
    }
    s.HoldUntilClosed(c);
}

// The exchange whose answer is trickled.
enum class Slow { UpgradeRequest, HeaderBlock };

class UpgradeBound : public RecorderTest, public ::testing::WithParamInterface<Slow> {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // A fatal failure in the base only returns from its SetUp, so it has to be checked for
        // here.
        if (HasFatalFailure()) return;
        OpenDevice();
        path = (files.path / "firmware.bin").string();
        // The temporary stream is destroyed with this statement, which flushes and closes the file
        // before an upgrade opens it.
        std::ofstream(path, std::ios::binary).write(std::string(kFileSize, '\x33').data(), kFileSize);
    }
    ZuResult Start() { return ZU_DVR_NET_UpdateFiletoDvr(device, path.c_str(), window.Handle(), StatusWindow::kMessage); }
    TempFolder files;
    std::string path;
    StatusWindow window;
};

TEST_P(UpgradeBound, ATrickledAnswerEndsTheUpgradeAtItsBound) {
    const Slow slow = GetParam();
    sim.SetHandler(8, [slow](sim::RecorderSim& s, sim::Connection& c, const sim::Request&) {
        const Bytes slowAnswer = Answer(1000);  // 1,000 s at this pace
        if (slow == Slow::UpgradeRequest) return Trickle(s, c, slowAnswer);
        const Bytes ok = Answer(0);
        unsigned char header[kHeaderBlock];
        // The header block comes only once the request is answered, so that answer goes out whole
        // and at once.
        if (!c.WriteAll(ok) || !c.ReadExact(header, sizeof header)) return;
        Trickle(s, c, slowAnswer);
    });
    const std::uint32_t start = plat::TickMs();
    ASSERT_EQ(0, Start());
    ASSERT_TRUE(window.WaitFor(STATUS_FAILED, kBoundMs + 10000)) << "the upgrade outlived its bound";
    const std::uint32_t took = plat::TickMs() - start;
    // An earlier end would mean that something other than the bound stopped the upgrade.
    EXPECT_GE(took, kBoundMs - 1000);
    EXPECT_LT(took, kBoundMs + 5000);
    const std::vector<StatusWindow::Status> seen = window.Seen();
    // Size and failure only: no progress is reported, because the data phase is never reached.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(StatusWindow::Status(STATUS_FILE_SIZE, kFileSize), seen[0]);
    EXPECT_EQ(StatusWindow::Status(STATUS_FAILED, kFileSize), seen[1]);
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));

    // Closing at once keeps the second upgrade from waiting on an answer; only its acceptance is
    // checked.
    sim.SetHandler(8, [](sim::RecorderSim&, sim::Connection& c, const sim::Request&) { c.Close(); });
    EXPECT_EQ(0, Start()) << "the worker must be free again";
}

INSTANTIATE_TEST_SUITE_P(Exchanges, UpgradeBound, ::testing::Values(Slow::UpgradeRequest, Slow::HeaderBlock),
                         [](const ::testing::TestParamInfo<Slow>& i) {
                             return i.param == Slow::UpgradeRequest ? "UpgradeRequest" : "HeaderBlock";
                         });

}  // namespace
