#include "support/status_window.h"

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace test {

namespace {
constexpr std::uint32_t kFlush = StatusWindow::kMessage + 1;
constexpr std::uint32_t kPumpSliceMs = 10;
}  // namespace

// The window lives on the pump thread: on Windows its messages are handled
// only on the thread that made it.
StatusWindow::StatusWindow(std::uint32_t handlingMs) : handlingMs_(handlingMs) {
    pump_ = std::thread([this] {
        plat::AppWindow window([this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) { Record(m, w, l); });
        handle_.store(window.Handle());
        while (!stop_.load()) window.RunFor(kPumpSliceMs);
    });
    while (!handle_.load()) plat::SleepMs(1);
}

// Posted messages arrive in order: once a last one came, none still waits
// to reach the window.
void StatusWindow::Flush() {
    const int before = flushes_.load();
    if (plat::PostWindowMessage(Handle(), kFlush, 0, 0))
        while (flushes_.load() == before) plat::SleepMs(1);
}

StatusWindow::~StatusWindow() {
    Flush();
    stop_.store(true);
    pump_.join();
}

void StatusWindow::Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == kFlush) ++flushes_;
    if (message != kMessage) return;
    if (handlingMs_) plat::SleepMs(handlingMs_);
    {
        std::lock_guard<std::mutex> g(lock_);
        seen_.emplace_back(static_cast<std::uint32_t>(wParam), lParam);
    }
    if (react_) react_(static_cast<std::uint32_t>(wParam));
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
