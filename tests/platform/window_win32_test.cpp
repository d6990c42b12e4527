// Status messages reach a real window: a message-only window on this
// thread, whose message loop the test pumps.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "platform/thread.h"
#include "platform/window.h"
#include "sdk/device/task_notice.h"

namespace {

constexpr UINT kStatusMessage = WM_APP + 7;
constexpr UINT kSentMessage = WM_APP + 8;

struct Seen {
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    std::vector<DWORD> sentOnThread;
};

// Runs on the thread that owns the window. The user data is still null while CreateWindowExA sends
// its first messages, so those fall through to the default procedure. Posted status messages are
// stored in arrival order; a sent message notes its thread and returns the sum of its parameters.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (seen && msg == kStatusMessage) {
        seen->posted.emplace_back(wParam, lParam);
        return 0;
    }
    if (seen && msg == kSentMessage) {
        seen->sentOnThread.push_back(GetCurrentThreadId());
        return static_cast<LRESULT>(wParam + lParam);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZuDvrNetTestWindow";
        RegisterClassA(&wc);  // already registered by an earlier case: fine
        hwnd_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                nullptr);
        ASSERT_NE(nullptr, hwnd_);
        // Recording starts here: the pointer leads to a member of the fixture, which outlives the
        // window because TearDown destroys the window first.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen_));
    }
    void TearDown() override {
        // A window can be destroyed only by the thread that created it, which is the thread the
        // fixture runs on.
        if (hwnd_) DestroyWindow(hwnd_);
    }

    // Pumps this thread's queue until n status messages arrived or 5 s passed.
    void PumpUntil(std::size_t n) {
        DWORD start = GetTickCount();
        while (seen_.posted.size() < n && GetTickCount() - start < 5000) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            // Sleeps until input arrives, for at most 50 ms, so the count and the 5 s limit are
            // looked at again even when the queue stays empty.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }

    HWND hwnd_ = nullptr;
    Seen seen_;
};

TEST_F(MessageWindow, StatusReportsFromAWorkerArriveInPostingOrder) {
    zu::TaskNotice notice;
    notice.window = hwnd_;
    notice.message = kStatusMessage;
    constexpr int kCount = 300;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) zu::PostStatus(notice, STATUS_UPGRADE_PROGRESS, i);
        zu::PostStatus(notice, STATUS_UPGRADE_DONE, -1);
    });
    // Joining before pumping works because posting does not wait for the receiver: all 301
    // messages sit in this thread's queue until PumpUntil takes them out.
    worker.join();
    PumpUntil(kCount + 1);
    ASSERT_EQ(static_cast<std::size_t>(kCount + 1), seen_.posted.size());
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(STATUS_UPGRADE_PROGRESS, seen_.posted[i].first);
        EXPECT_EQ(i, seen_.posted[i].second);
    }
    EXPECT_EQ(STATUS_UPGRADE_DONE, seen_.posted.back().first);
    // The negative value checks that the sign survives the trip through LPARAM.
    EXPECT_EQ(-1, seen_.posted.back().second);
}

TEST_F(MessageWindow, NoticesWithoutWindowOrMessagePostNothing) {
    zu::TaskNotice noWindow;
    noWindow.message = kStatusMessage;
    // Each of the two notices sets one member and leaves the other at its default, and either gap
    // alone must be enough to suppress the post.
    zu::PostStatus(noWindow, STATUS_OK, 1);
    zu::TaskNotice noMessage;
    noMessage.window = hwnd_;
    zu::PostStatus(noMessage, STATUS_OK, 2);
    EXPECT_FALSE(plat::PostWindowMessage(nullptr, kStatusMessage, 0, 0));
    ASSERT_TRUE(plat::PostWindowMessage(hwnd_, kStatusMessage, STATUS_FAILED, 3));
    PumpUntil(1);  // the queue is in order: anything posted before shows first
    ASSERT_EQ(1u, seen_.posted.size());
    EXPECT_EQ(STATUS_FAILED, seen_.posted[0].first);
}

TEST_F(MessageWindow, SentMessagesRunOnTheWindowThreadWhileTheSenderWaits) {
    std::atomic<std::intptr_t> result{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        result = plat::SendWindowMessage(hwnd_, kSentMessage, 40, 2);
        done = true;
    });
    DWORD start = GetTickCount();
    // The sender stays blocked until this thread handles its message, so the pumping has to come
    // before the join; joining first would leave both threads waiting for each other.
    while (!done && GetTickCount() - start < 5000) {
        // PeekMessageA itself hands messages sent from other threads to the window procedure; they
        // are not returned for dispatch.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT | QS_SENDMESSAGE);
    }
    sender.join();
    EXPECT_EQ(42, result.load());
    ASSERT_EQ(1u, seen_.sentOnThread.size());
    EXPECT_EQ(GetCurrentThreadId(), seen_.sentOnThread[0]);
    EXPECT_EQ(7, plat::SendWindowMessage(hwnd_, kSentMessage, 3, 4));  // same thread: direct call
}

}  // namespace
