/*
 * The window record's procedure passes each message to the handler, while RunFor only sleeps until
 * its time is up or Quit is called.
 */
#include "platform/app_window.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

struct AppWindow::Impl {
    ZuWindow window{};
    Handler handler;
    std::mutex m;
    std::condition_variable cv;
    bool quit = false;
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
    // Proc gets only the record, so the record carries the Impl's address, which stays fixed on
    // the heap.
    impl_->window.user = reinterpret_cast<uintptr_t>(impl_.get());
}

AppWindow::~AppWindow() = default;

ZuWindowHandle AppWindow::Handle() const { return &impl_->window; }

// The library's delivery thread calls the procedure meanwhile.
void AppWindow::RunFor(std::uint32_t ms) {
    std::unique_lock<std::mutex> l(impl_->m);
    impl_->cv.wait_for(l, std::chrono::milliseconds(ms), [this] { return impl_->quit; });
}

void AppWindow::Quit() {
    std::lock_guard<std::mutex> g(impl_->m);
    // Never cleared again, so a RunFor that starts after Quit returns at once.
    impl_->quit = true;
    impl_->cv.notify_all();
}

}  // namespace plat
