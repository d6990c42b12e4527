#include <atomic>

#include "platform/message_window.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace plat {

namespace {
// A message number no application uses: WM_USER's range begins above it.
constexpr std::uint32_t kFlush = 0x03FF;
}

struct MessageWindow::Impl {
    ZuWindow window{};
    Handler handler;
    std::atomic<bool> flushed{false};
};

namespace {
intptr_t Procedure(ZuWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* impl = reinterpret_cast<MessageWindow::Impl*>(w->user);
    if (message == kFlush && wParam == reinterpret_cast<std::uintptr_t>(impl)) {
        impl->flushed.store(true);
        return 0;
    }
    impl->handler(message, wParam, lParam);
    return 0;
}
}  // namespace

MessageWindow::MessageWindow(Handler handler) : impl_(new Impl) {
    impl_->handler = std::move(handler);
    impl_->window.proc = &Procedure;
    impl_->window.user = reinterpret_cast<std::uintptr_t>(impl_.get());
}

// Posted messages arrive in order: once this last one came, none is left.
MessageWindow::~MessageWindow() {
    if (PostWindowMessage(&impl_->window, kFlush, reinterpret_cast<std::uintptr_t>(impl_.get()), 0))
        while (!impl_->flushed.load()) SleepMs(1);
}

ZuWindowHandle MessageWindow::Handle() const { return &impl_->window; }

}  // namespace plat
