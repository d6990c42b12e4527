// A window that records the status messages it receives, for tests on both
// targets: on Windows a message-only window with a message loop on a thread
// of its own, elsewhere the application-owned window record of the header.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ZuDvrNet.h"

namespace test {

class StatusWindow {
public:
    using Status = std::pair<std::uint32_t, std::intptr_t>;  // wParam, lParam
    static constexpr std::uint32_t kMessage = 0x8000 + 21;   // in the application's range

    StatusWindow();
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    ZuWindowHandle Handle() const;
    std::vector<Status> Seen() const;
    // Waits until a message with this code arrived; false after ms.
    bool WaitFor(std::uint32_t code, std::uint32_t ms) const;
    // Waits until n messages arrived; false after ms.
    bool WaitForCount(std::size_t n, std::uint32_t ms) const;

    // Called on the window's thread.
    void Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    struct Impl;

private:
    mutable std::mutex lock_;
    std::vector<Status> seen_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test
