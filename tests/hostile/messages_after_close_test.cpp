// The close of a device that is still reporting an upload to a window: once
// the close has returned, no message of that device reaches the window, so
// the application may free it.  The window takes its time over each message,
// so that reports queue up behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"
#include "support/status_window.h"

using namespace test;

namespace {

constexpr std::size_t kFileSize = 1 << 20;  // about a hundred progress reports
constexpr std::uint32_t kHandlingMs = 20;

class MessagesAfterClose : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        if (HasFatalFailure()) return;
        OpenDevice();
        path = (files.path / "firmware.bin").string();
        std::ofstream(path, std::ios::binary).write(std::string(kFileSize, '\x5a').data(), kFileSize);
    }
    TempFolder files;
    std::string path;
    StatusWindow window{kHandlingMs};
};

TEST_F(MessagesAfterClose, NoneArrivesOnceTheCloseHasReturned) {
    ASSERT_EQ(0, ZU_DVR_NET_UpdateFiletoDvr(device, path.c_str(), window.Handle(), StatusWindow::kMessage));
    ASSERT_TRUE(window.WaitForCount(3, 10000));
    ASSERT_EQ(0, ZU_DVR_NET_Close_Device(device));
    device = nullptr;
    const std::size_t atClose = window.Seen().size();
    window.Flush();  // in order: whatever was still queued has come by now
    EXPECT_EQ(atClose, window.Seen().size());
    EXPECT_LT(atClose, kFileSize / 10240 + 2) << "the upload should still have been reporting";
}

// The application closes the device from its window procedure, as a console
// does when the user gives up: the close neither waits for the message being
// handled nor lets a later one through.
TEST_F(MessagesAfterClose, ACloseFromInsideTheWindowProcedureReturns) {
    std::atomic<ZuResult> closed{-1};
    std::atomic<int> afterClose{0};
    DeviceHandle d = device;
    window.OnMessage([&](std::uint32_t) {
        if (closed.load() == 0) ++afterClose;
        if (closed.load() == -1) closed.store(ZU_DVR_NET_Close_Device(d));
    });
    ASSERT_EQ(0, ZU_DVR_NET_UpdateFiletoDvr(device, path.c_str(), window.Handle(), StatusWindow::kMessage));
    device = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return closed.load() != -1; }, 20000));
    EXPECT_EQ(0, closed.load());
    window.Flush();
    EXPECT_EQ(0, afterClose.load());
}

}  // namespace
