/*
 * Keeps a message-only window on a pump thread, since Windows dispatches a window's messages on
 * the thread that created it. The constructor blocks until that thread has published the window
 * and its thread id; after that, Procedure passes each status message to Record. The destructor
 * posts WM_QUIT and joins.
 */
#include <windows.h>

#include <thread>

#include "support/status_window.h"

namespace test {

struct StatusWindow::Impl {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    std::thread pump;
};

namespace {
LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive while the window is still being created; those fall through to
    // the default procedure.
    auto* self = reinterpret_cast<StatusWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && message == StatusWindow::kMessage) {
        self->Record(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
}  // namespace

StatusWindow::StatusWindow() : impl_(new Impl) {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    impl_->pump = std::thread([this, ready] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZuDvrNetStatusWindow";
        RegisterClassA(&wc);  // registered by an earlier window: fine
        impl_->hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                      nullptr);
        SetWindowLongPtrA(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        impl_->threadId = GetCurrentThreadId();
        // Signalled only after hwnd and threadId are stored, because the constructor's caller
        // reads both without a lock.
        SetEvent(ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        // Must run here: a window can be destroyed only by the thread that created it.
        DestroyWindow(impl_->hwnd);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

// The quit message queues behind the posted ones, which all arrive first.
StatusWindow::~StatusWindow() {
    PostThreadMessageA(impl_->threadId, WM_QUIT, 0, 0);
    impl_->pump.join();
}

ZuWindowHandle StatusWindow::Handle() const { return impl_->hwnd; }

}  // namespace test
