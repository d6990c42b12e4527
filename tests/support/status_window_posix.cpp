/*
 * Builds the status window as a plain ZuWindow record, with no thread or message loop of its own.
 * Messages reach Procedure, which finds its StatusWindow through the user field and passes them to
 * Record. Destruction posts one last kFlush message and waits until Procedure has seen it.
 */
#include <atomic>

#include "platform/thread.h"
#include "platform/window.h"
#include "support/status_window.h"

namespace test {

namespace {
constexpr std::uint32_t kFlush = StatusWindow::kMessage + 1;
}

struct StatusWindow::Impl {
    ZuWindow window{};
    std::atomic<bool> flushed{false};
};

namespace {
intptr_t Procedure(ZuWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* self = reinterpret_cast<StatusWindow*>(w->user);
    if (message == kFlush) {
        // The flush carries the address of its Impl in wParam and is never recorded.
        reinterpret_cast<StatusWindow::Impl*>(wParam)->flushed.store(true);
        return 0;
    }
    self->Record(message, wParam, lParam);
    return 0;
}
}  // namespace

StatusWindow::StatusWindow() : impl_(new Impl) {
    impl_->window.proc = &Procedure;
    impl_->window.user = reinterpret_cast<uintptr_t>(this);
}

// Posted messages arrive in order: once a last one came, none still waits
// to reach this record.
StatusWindow::~StatusWindow() {
    // If the post fails, nothing would ever set the flag, so the wait is skipped.
    if (plat::PostWindowMessage(&impl_->window, kFlush, reinterpret_cast<std::uintptr_t>(impl_.get()), 0))
        while (!impl_->flushed.load()) plat::SleepMs(1);
}

ZuWindowHandle StatusWindow::Handle() const { return &impl_->window; }

}  // namespace test
