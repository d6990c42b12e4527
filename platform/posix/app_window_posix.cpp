#include "platform/app_window.h"

#include <chrono>
#include <thread>

namespace plat {

struct AppWindow::Impl {
    ZuWindow window{};
    Handler handler;
};

namespace {
intptr_t Proc(ZuWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    reinterpret_cast<AppWindow::Impl*>(w->user)->handler(message, wParam, lParam);
    return 0;
}
}  // namespace

AppWindow::AppWindow(Handler handler) : impl_(new Impl) {
    impl_->handler = std::move(handler);
    impl_->window.proc = &Proc;
    impl_->window.user = reinterpret_cast<uintptr_t>(impl_.get());
}

AppWindow::~AppWindow() = default;

ZuWindowHandle AppWindow::Handle() const { return &impl_->window; }

// The library's delivery thread calls the procedure meanwhile.
void AppWindow::RunFor(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace plat
