// A window that records the status messages it receives, for tests on both
// targets: the tools' window of the platform layer, pumped by a thread of
// its own so that a test may block in its waits.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ZuDvrNet.h"
#include "platform/app_window.h"

namespace test {

class StatusWindow {
public:
    using Status = std::pair<std::uint32_t, std::intptr_t>;  // wParam, lParam
    static constexpr std::uint32_t kMessage = 0x8000 + 21;   // in the application's range

    // handlingMs: how long the window takes over each message.
    explicit StatusWindow(std::uint32_t handlingMs = 0);
    // Returns once every message posted before it was handled.
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    ZuWindowHandle Handle() const { return handle_.load(); }
    std::vector<Status> Seen() const;
    // Waits until a message with this code arrived; false after ms.
    bool WaitFor(std::uint32_t code, std::uint32_t ms) const;
    // Waits until n messages arrived; false after ms.
    bool WaitForCount(std::size_t n, std::uint32_t ms) const;
    // Returns once every message posted before it was handled.
    void Flush();
    // Called on the window's thread with each status code, after it was recorded.
    void OnMessage(std::function<void(std::uint32_t code)> react) { react_ = std::move(react); }

private:
    void Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    mutable std::mutex lock_;
    std::vector<Status> seen_;
    std::atomic<ZuWindowHandle> handle_{nullptr};
    std::uint32_t handlingMs_;
    std::function<void(std::uint32_t)> react_;
    std::atomic<int> flushes_{0};
    std::atomic<bool> stop_{false};
    std::thread pump_;
};

}  // namespace test
