// The firmware upgrade against the simulated recorder's upgrade receiver:
// the status messages in their order, the bytes the recorder got, faults.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"
#include "support/status_window.h"

using namespace test;

namespace {

using Status = StatusWindow::Status;
// The upload reports its progress once per this many bytes, so expected reports and stall points
// are counted in it.
constexpr std::size_t kChunk = 10240;
constexpr std::uint32_t kDoneWaitMs = 12000;

// i * 29 alone repeats every 256 bytes. The i >> 10 term shifts the pattern for each kilobyte, so
// byte 0 is 7 and byte 1024 is 10, and a chunk sent twice or out of order changes the comparison.
std::vector<unsigned char> Firmware(std::size_t n) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 29 + (i >> 10) * 3 + 7);
    return v;
}

class Upgrade : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // A failed ASSERT in the base only leaves the base's SetUp, so it has to be checked here
        // before a device is opened.
        if (HasFatalFailure()) return;
        OpenDevice();
    }
    std::string WriteFile(const std::vector<unsigned char>& bytes, const char* name = "firmware.bin") {
        const std::string path = (files.path / name).string();
        // The stream is a temporary: it is closed at the end of the statement, so the file is
        // complete before its path is handed on. Writing the same name again replaces the content.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The result tells only whether the upload was started; how it went comes later as messages to
    // the window.
    ZuResult Start(const std::string& path) {
        return ZU_DVR_NET_UpdateFiletoDvr(device, path.c_str(), window.Handle(), StatusWindow::kMessage);
    }
    // The reports of an upload of size bytes that went through.
    static std::vector<Status> Expected(std::size_t size) {
        // The size comes first, then the running total after each chunk, then the size again. For
        // 20481 bytes the progress values are 10240, 20480 and 20481.
        std::vector<Status> v{{STATUS_FILE_SIZE, static_cast<std::intptr_t>(size)}};
        for (std::size_t sent = 0; sent < size;) {
            sent += std::min(kChunk, size - sent);
            v.emplace_back(STATUS_UPGRADE_PROGRESS, static_cast<std::intptr_t>(sent));
        }
        v.emplace_back(STATUS_UPGRADE_DONE, static_cast<std::intptr_t>(size));
        return v;
    }
    void TearDown() override {
        RecorderTest::TearDown();  // the device's workers end before the window goes
    }

    TempFolder files;
    StatusWindow window;
};

TEST_F(Upgrade, AFileOfWholeChunksGoesOutWithOneReportPerChunkAndTheDoneReport) {
    // 30720 bytes divide evenly into three chunks, so an extra empty chunk at the end would show
    // as a fourth progress report.
    const std::vector<unsigned char> bytes = Firmware(3 * kChunk);
    ASSERT_EQ(0, Start(WriteFile(bytes)));
    ASSERT_TRUE(window.WaitFor(STATUS_UPGRADE_DONE, kDoneWaitMs + 10000));
    EXPECT_EQ(Expected(bytes.size()), window.Seen());

    const auto requests = sim.Requests(8);
    ASSERT_EQ(1u, requests.size());
    // The announced length 152 is the 20-byte header and a body of 132 bytes. The loop at the end
    // checks that the rest of the sent block is zero.
    EXPECT_EQ(152u, requests[0].BE32(16));
    const std::vector<sim::UpgradeReceipt> got = sim.Commands().Upgrades();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("/stm1/net_romfs.dvr", got[0].remoteName);
    EXPECT_EQ(bytes.size(), got[0].announced);
    // The first 1024 bytes go out twice: once as the header block, and again at the start of the
    // data, which is the whole file.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 1024), got[0].header);
    EXPECT_TRUE(got[0].complete);
    EXPECT_EQ(bytes, got[0].data);
    for (std::size_t i = 20 + 132; i < requests[0].raw.size(); ++i) ASSERT_EQ(0, requests[0].raw[i]) << i;
}

TEST_F(Upgrade, AFileWithAShortLastChunk) {
    const std::vector<unsigned char> bytes = Firmware(2 * kChunk + 1);
    ASSERT_EQ(0, Start(WriteFile(bytes)));
    ASSERT_TRUE(window.WaitFor(STATUS_UPGRADE_DONE, kDoneWaitMs + 10000));
    EXPECT_EQ(Expected(bytes.size()), window.Seen());
    EXPECT_EQ(bytes, sim.Commands().Upgrades().at(0).data);
}

TEST_F(Upgrade, AFileShorterThanTheHeaderBlockEndsAfterTheRequest) {
    // One byte less than the 1024-byte header block. The request with the announced size still
    // goes out, but no data follows, and the failure report carries the file size.
    ASSERT_EQ(0, Start(WriteFile(Firmware(1023))));
    ASSERT_TRUE(window.WaitForCount(2, 10000));
    const std::vector<Status> expected{{STATUS_FILE_SIZE, 1023}, {STATUS_FAILED, 1023}};
    EXPECT_EQ(expected, window.Seen());
    ASSERT_EQ(1u, sim.Commands().Upgrades().size());
    EXPECT_EQ(1023u, sim.Commands().Upgrades()[0].announced);
    EXPECT_TRUE(sim.Commands().Upgrades()[0].data.empty());
    // The notice is free again: the next upload starts.
    EXPECT_TRUE(WaitUntil([&] { return Start(WriteFile(Firmware(1023))) == 0; }));
}

TEST_F(Upgrade, RefusalsAreReportedWithTheRecordersErrorcode) {
    // An arbitrary value: the recorder's errorcode must come back unchanged as the status itself,
    // with 0 beside it.
    const std::int32_t e = 0x12345678;
    const struct {
        bool atHeader;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        // Each case has its own window, so the reports of one refusal cannot mix with those of the
        // other.
        StatusWindow own;
        sim::UpgradeScript script;
        (c.atHeader ? script.refuseHeader : script.refuseRequest) = e;
        sim.Commands().ScriptUpgrade(script);
        // The last report can arrive before the previous upload has given up its place, so the
        // start is repeated until it is accepted.
        ASSERT_TRUE(WaitUntil([&] {
            return ZU_DVR_NET_UpdateFiletoDvr(device, WriteFile(Firmware(5000)).c_str(), own.Handle(),
                                              StatusWindow::kMessage) == 0;
        }));
        ASSERT_TRUE(own.WaitForCount(2, 10000));
        const std::vector<Status> expected{{STATUS_FILE_SIZE, 5000}, {static_cast<std::uint32_t>(e), 0}};
        EXPECT_EQ(expected, own.Seen()) << c.atHeader;
        EXPECT_TRUE(sim.Commands().Upgrades().back().data.empty());
    }
}

TEST_F(Upgrade, AnUnreachableRecorderIsReported) {
    // Stopped only after the device was opened. The start still succeeds, because the connection
    // is made later and its failure is reported to the window.
    sim.Stop();
    ASSERT_EQ(0, Start(WriteFile(Firmware(5000))));
    ASSERT_TRUE(window.WaitForCount(2, 15000));
    const std::vector<Status> expected{{STATUS_FILE_SIZE, 5000}, {STATUS_CONNECT_FAILED, 0}};
    EXPECT_EQ(expected, window.Seen());
}

TEST_F(Upgrade, ChecksOfTheStart) {
    // A missing file is found by the start itself, so the caller gets the error directly and no
    // upload begins.
    EXPECT_EQ(ERR_FILE_OPEN, Start((files.path / "missing.bin").string()));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_UpdateFiletoDvr(device, nullptr, window.Handle(), 1));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_UpdateFiletoDvr(nullptr, "x", window.Handle(), 1));
    // A path longer than the notice's 255 characters is refused, never cut.
    const std::string longName(256 - files.Folder().size(), 'n');
    // The name fills the path up to exactly 256 characters: after a folder part of 40 it would
    // have 216. Dropping one character below gives 255, the longest path accepted.
    const std::string longPath = WriteFile(Firmware(2000), longName.c_str());
    ASSERT_EQ(256u, longPath.size());
    EXPECT_EQ(ERR_INVALID_ARG, Start(longPath));
    // None of the refused starts above may have reached the recorder.
    EXPECT_TRUE(sim.Requests(8).empty());
    const std::string fits = WriteFile(Firmware(2000), longName.substr(1).c_str());
    EXPECT_EQ(0, Start(fits));
}

TEST_F(Upgrade, ASecondStartWhileOneRunsIsRefused) {
    sim::UpgradeScript script;
    script.silentAfter = 0;  // holds the first upload in its data
    sim.Commands().ScriptUpgrade(script);
    // 64 MiB is far more than the connection's buffers take in, so the first upload is still
    // running at the second start.
    const std::string path = WriteFile(Firmware(64 * 1024 * 1024));
    ASSERT_EQ(0, Start(path));
    EXPECT_EQ(ERR_UPGRADE_BUSY, Start(path));
}

TEST_F(Upgrade, WithoutAWindowTheUploadRunsAllTheSame) {
    const std::vector<unsigned char> bytes = Firmware(kChunk + 5);
    ASSERT_EQ(0, ZU_DVR_NET_UpdateFiletoDvr(device, WriteFile(bytes).c_str(), nullptr, 0));
    // Without a window there are no messages to wait for, so the end is seen on the recorder's
    // side. Waiting for complete makes sure the data compared below is whole.
    EXPECT_TRUE(WaitUntil([&] {
        auto got = sim.Commands().Upgrades();
        return !got.empty() && got[0].complete;
    }));
    EXPECT_EQ(bytes, sim.Commands().Upgrades().at(0).data);
}

// A recorder that stops reading in the middle of the data: closing the
// device still returns within the worker's stop bound.
TEST_F(Upgrade, ClosingTheDeviceDuringAStalledUploadReturnsWithinItsBound) {
    sim::UpgradeScript script;
    // The recorder takes three chunks and then reads no more, so the sender goes on only until the
    // buffers between them are full.
    script.silentAfter = 3 * kChunk;
    sim.Commands().ScriptUpgrade(script);
    ASSERT_EQ(0, Start(WriteFile(Firmware(64 * 1024 * 1024))));
    ASSERT_TRUE(WaitUntil([&] {
        auto got = sim.Commands().Upgrades();
        return !got.empty() && got[0].data.size() >= 3 * kChunk;
    }));
    // Stuck once the buffers are full: a chunk takes about a millisecond, so
    // a second without a progress report means the worker blocks in a send.
    std::size_t reports = 0;
    // Each new report restarts the second of quiet. The difference is taken in unsigned
    // arithmetic, so it stays right when the tick counter wraps.
    std::uint32_t quietSince = plat::TickMs();
    ASSERT_TRUE(WaitUntil([&] {
        const std::size_t n = window.Seen().size();
        if (n != reports) {
            reports = n;
            quietSince = plat::TickMs();
        }
        return plat::TickMs() - quietSince > 1000;
    }, 30000));
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
    // The handle is no longer valid after the close, so it is cleared before anything else can use
    // it.
    device = nullptr;
    const std::uint32_t took = plat::TickMs() - start;
    // The close shuts the worker's connection: the blocked send fails at once.
    EXPECT_LT(took, 3000u);
    // Nothing reaches the window once the close has returned (the failure
    // of the send is dropped with the rest of the queue, or came before).
    const std::vector<Status> seen = window.Seen();
    window.Flush();
    EXPECT_EQ(seen, window.Seen());
    constexpr std::intptr_t kSize = 64 * 1024 * 1024;
    std::size_t progress = seen.size();
    // The send failure may or may not have been delivered before the close, and both are accepted.
    // It carries the full file size, not the amount sent, so it must be left out before the last
    // progress value is read.
    if (!seen.empty() && seen.back() == Status(STATUS_SEND_FAILED, kSize)) --progress;
    // Entry 0 is the file size, so two entries mean at least one progress report.
    ASSERT_LE(2u, progress);
    for (std::size_t i = 1; i < progress; ++i) EXPECT_EQ(STATUS_UPGRADE_PROGRESS, seen[i].first);
    EXPECT_GT(kSize, seen[progress - 1].second) << "the upload cannot have gone through";
}

}  // namespace
