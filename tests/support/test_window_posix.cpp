/*
 * Makes the test window a bare ZuWindow record whose procedure finds its TestWindow through the
 * user field and records on whichever thread calls it, without a message loop.
 */
#include "support/test_window.h"

namespace test {

struct TestWindow::Impl {
    ZuWindow window{};
};

namespace {
intptr_t Proc(ZuWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    reinterpret_cast<TestWindow*>(w->user)->Record(message, wParam, lParam);
    return 0;
}
}  // namespace

TestWindow::TestWindow() : impl_(new Impl) {
    impl_->window.proc = &Proc;
    impl_->window.user = reinterpret_cast<uintptr_t>(this);
}

TestWindow::~TestWindow() = default;

ZuWindowHandle TestWindow::Handle() const { return &impl_->window; }

}  // namespace test
