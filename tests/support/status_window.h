// A window that records the status messages it receives, for tests on both
// targets (the platform's message window).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ZuDvrNet.h"
#include "platform/message_window.h"

namespace test {

class StatusWindow {
public:
    using Status = std::pair<std::uint32_t, std::intptr_t>;  // wParam, lParam
    static constexpr std::uint32_t kMessage = 0x8000 + 21;   // in the application's range

    StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    ZuWindowHandle Handle() const { return window_.Handle(); }
    std::vector<Status> Seen() const;
    // Waits until a message with this code arrived; false after ms.
    bool WaitFor(std::uint32_t code, std::uint32_t ms) const;
    // Waits until n messages arrived; false after ms.
    bool WaitForCount(std::size_t n, std::uint32_t ms) const;

private:
    void Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    mutable std::mutex lock_;
    std::vector<Status> seen_;
    plat::MessageWindow window_;  // last: it ends before what its handler uses
};

}  // namespace test
