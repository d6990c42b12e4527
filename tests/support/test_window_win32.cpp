// A message-only window on a thread of its own that runs its message loop,
// so messages sent from the listener threads are handled there.
#include <windows.h>

#include <thread>

#include "support/test_window.h"

namespace test {

struct TestWindow::Impl {
    std::thread thread;
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    HANDLE ready = nullptr;
};

namespace {
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg >= WM_APP) {
        self->Record(msg, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

TestWindow::TestWindow() : impl_(new Impl) {
    impl_->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    impl_->thread = std::thread([this] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZuDvrNetLanTestWindow";
        RegisterClassA(&wc);  // an earlier window may have registered it
        HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        impl_->hwnd = hwnd;
        impl_->threadId = GetCurrentThreadId();
        SetEvent(impl_->ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        if (hwnd) DestroyWindow(hwnd);
    });
    WaitForSingleObject(impl_->ready, INFINITE);
}

TestWindow::~TestWindow() {
    PostThreadMessageA(impl_->threadId, WM_QUIT, 0, 0);
    impl_->thread.join();
    CloseHandle(impl_->ready);
}

ZuWindowHandle TestWindow::Handle() const { return impl_->hwnd; }

}  // namespace test
