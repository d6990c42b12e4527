#include "support/status_window.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace test {

StatusWindow::StatusWindow() : window_([this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) { Record(m, w, l); }) {}

void StatusWindow::Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message != kMessage) return;
    std::lock_guard<std::mutex> g(lock_);
    seen_.emplace_back(static_cast<std::uint32_t>(wParam), lParam);
}

std::vector<StatusWindow::Status> StatusWindow::Seen() const {
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
}

bool StatusWindow::WaitFor(std::uint32_t code, std::uint32_t ms) const {
    const std::uint32_t start = plat::TickMs();
    for (;;) {
        for (const Status& s : Seen())
            if (s.first == code) return true;
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(5);
    }
}

bool StatusWindow::WaitForCount(std::size_t n, std::uint32_t ms) const {
    const std::uint32_t start = plat::TickMs();
    while (Seen().size() < n) {
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(5);
    }
    return true;
}

}  // namespace test
