/*
 * Runs a message-only window on the thread that constructs it and hands its application messages
 * to the handler. RunFor pumps that thread's queue until its time is up or Quit sets the event, so
 * RunFor and the destructor belong on the constructing thread, while Quit may come from another.
 */
#include "platform/app_window.h"

#include "platform/win32/win32_headers.h"

namespace plat {

struct AppWindow::Impl {
    HWND hwnd = nullptr;
    Handler handler;
    HANDLE quit = nullptr;  // manual-reset
};

namespace {
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* impl = reinterpret_cast<AppWindow::Impl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages that arrive during window creation find a null pointer, since it is stored only
    // afterwards, and take the default path.
    if (impl && msg >= WM_APP) {
        impl->handler(msg, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

AppWindow::AppWindow(Handler handler) : impl_(new Impl) {
    impl_->handler = std::move(handler);
    impl_->quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZuDvrNetToolWindow";
    RegisterClassA(&wc);  // a window before this one may have registered it
    impl_->hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                  nullptr);
    if (impl_->hwnd) SetWindowLongPtrA(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
}

AppWindow::~AppWindow() {
    if (impl_->hwnd) DestroyWindow(impl_->hwnd);
    if (impl_->quit) CloseHandle(impl_->quit);
}

ZuWindowHandle AppWindow::Handle() const { return impl_->hwnd; }

void AppWindow::RunFor(std::uint32_t ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        DWORD spent = GetTickCount() - start;
        if (spent >= ms) return;
        // Sent messages are handled inside the wait too.
        DWORD woke = MsgWaitForMultipleObjects(1, &impl_->quit, FALSE, ms - spent, QS_ALLINPUT);
        // Nothing resets the event, so after Quit a later RunFor drains the queue once and
        // returns.
        if (woke == WAIT_OBJECT_0) return;
    }
}

void AppWindow::Quit() { SetEvent(impl_->quit); }

}  // namespace plat
