// The firmware upgrade's two opening exchanges (the request, then the
// 1,024-byte header block, each with its answer) against a hostile
// recorder: each answer cut at every byte offset and then closed or stalled,
// and answers that are not the upgrade's.  The window must get the size and
// then the failure of the step, within the step's wait; the connection must
// be closed and the device free for the next upgrade.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/hostile_peer.h"
#include "support/recorder_fixture.h"
#include "support/status_window.h"

using namespace hostile;

namespace {

using Status = test::StatusWindow::Status;
constexpr std::int32_t kAccepted = 9;
constexpr std::size_t kFileSize = 4096;
constexpr std::size_t kHeaderBlock = 1024;
constexpr std::int32_t kRefusal = 0x1234;

enum class Step { Request, HeaderBlock };
const char* Name(Step s) { return s == Step::Request ? "Request" : "HeaderBlock"; }

struct Case {
    std::string what;
    Step step;
    Bytes answer;
    std::size_t cut;
    Ending ending;
    std::uint32_t code;  // the failure the window gets after the size
};

std::uint32_t Code(std::int32_t c) { return static_cast<std::uint32_t>(c); }

std::vector<Case> CasesOf(Step step, Ending ending) {
    std::vector<Case> cases;
    const Bytes ok = Announcing(8, 0);
    for (std::size_t k : Offsets(ok.size()))
        cases.push_back({"cut at " + std::to_string(k), step, ok, k, ending, Code(ERR_RECEIVE)});
    // Answers another exchange could have had: a refusal, and lengths the
    // answer's buffer cannot hold.
    const Bytes refusal = Announcing(8, kRefusal);
    cases.push_back({"refused", step, refusal, refusal.size(), ending, Code(kRefusal)});
    for (std::uint32_t announced : {10241u, 204800u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        const Bytes b = Announcing(announced, 0, 10248);
        cases.push_back({"announcing " + std::to_string(announced), step, b, b.size(), ending, Code(ERR_RECEIVE)});
    }
    return cases;
}

struct UpgradeOutcome {
    Outcome base;
    std::vector<Status> seen;
    ZuResult again = 0x7FFFFFFF;
};

UpgradeOutcome Play(const Case& c, const std::string& path) {
    UpgradeOutcome o;
    sim::RecorderSim s;
    s.AddUser(test::kUser, test::kPassword, kAccepted);
    if (!s.Start()) return o;
    std::int32_t type = 0, subType = 0, result = 0;
    DeviceHandle d = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), test::kUser, test::kPassword, &type,
                                            &subType, &result, 0);
    if (!d) return o;
    const auto hostile = Cut(c.answer, c.cut, c.ending);
    const Step step = c.step;
    s.SetHandler(8, [hostile, step](sim::RecorderSim& rs, sim::Connection& conn, const sim::Request& r) {
        if (step == Step::HeaderBlock) {
            unsigned char header[kHeaderBlock];
            if (!conn.WriteAll(Announcing(8, 0)) || !conn.ReadExact(header, sizeof header)) return;
        }
        hostile(rs, conn, r);
    });
    {
        test::StatusWindow window;
        const std::uint32_t start = plat::TickMs();
        o.base.code = ZU_DVR_NET_UpdateFiletoDvr(d, path.c_str(), window.Handle(), test::StatusWindow::kMessage);
        if (o.base.code == 0) window.WaitForCount(2, kWaitMs + kSlackMs + 10000);
        o.base.ms = plat::TickMs() - start;
        o.seen = window.Seen();
        o.base.closed = s.WaitForConnectionsClosed(s.Accepted(), 10000);
        // The next upgrade is taken; it meets a recorder that closes at once.
        s.SetHandler(8, [](sim::RecorderSim&, sim::Connection& conn, const sim::Request&) { conn.Close(); });
        o.again = ZU_DVR_NET_UpdateFiletoDvr(d, path.c_str(), nullptr, 0);
        // The close ends the worker before the window goes.
        ZU_DVR_NET_Close_Device(d);
    }
    s.Stop();
    return o;
}

struct Sweep {
    Step step;
    Ending ending;
};
void PrintTo(const Sweep& s, std::ostream* os) { *os << Name(s.step) << " " << Name(s.ending); }

class UpgradeSweep : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override {
        zu::SetLogFolderForTesting(logs.Folder().c_str());
        path = (files.path / "firmware.bin").string();
        std::ofstream(path, std::ios::binary).write(std::string(kFileSize, '\x5C').data(), kFileSize);
    }
    void TearDown() override { zu::SetLogFolderForTesting(nullptr); }
    test::TempFolder logs, files;
    std::string path;
};

TEST_P(UpgradeSweep, EveryCutAndForeignAnswer) {
    const std::vector<Case> cases = CasesOf(GetParam().step, GetParam().ending);
    std::vector<UpgradeOutcome> outcomes(cases.size());
    RunAll(
        cases.size(),
        [&](std::size_t i) {
            outcomes[i] = Play(cases[i], path);
            return Outcome{};
        },
        64);
    // The header block's answer waits after the request's, which came at once.
    const std::uint32_t bound = Bound(GetParam().ending);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const UpgradeOutcome& o = outcomes[i];
        ASSERT_EQ(0, o.base.code);
        const std::vector<Status> want{{STATUS_FILE_SIZE, static_cast<std::intptr_t>(kFileSize)},
                                       {cases[i].code, 0}};
        EXPECT_EQ(want, o.seen) << "the window got other reports";
        EXPECT_LE(o.base.ms, bound);
        EXPECT_TRUE(o.base.closed) << "a connection was left open";
        EXPECT_EQ(0, o.again) << "the upgrade stayed busy";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UpgradeSweep,
                         ::testing::Values(Sweep{Step::Request, Ending::Close}, Sweep{Step::Request, Ending::Stall},
                                           Sweep{Step::HeaderBlock, Ending::Close},
                                           Sweep{Step::HeaderBlock, Ending::Stall}),
                         [](const ::testing::TestParamInfo<Sweep>& i) {
                             return std::string(Name(i.param.step)) + "_" + Name(i.param.ending);
                         });

}  // namespace
