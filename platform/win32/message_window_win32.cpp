/*
 * Gives a message-only window a thread of its own, so the handler runs there and the owner need
 * not pump messages. The constructor starts the thread and waits until the window is made or has
 * failed. The destructor posts a quit and waits for the thread to end, so it must not run inside
 * the handler, where it would wait for itself.
 */
#include "platform/message_window.h"
#include "platform/win32/win32_headers.h"

namespace plat {

struct MessageWindow::Impl {
    Handler handler;
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;
};

namespace {
constexpr char kClassName[] = "ZuDvrNetMessageWindow";

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* impl = reinterpret_cast<MessageWindow::Impl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (impl && message >= WM_USER) {
        impl->handler(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

DWORD WINAPI Pump(void* context) {
    auto* impl = static_cast<MessageWindow::Impl*>(context);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);  // registered by an earlier window: fine
    impl->hwnd = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (impl->hwnd) SetWindowLongPtrA(impl->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    // Signalled on failure too, or the constructor would wait forever; Handle then gives null.
    SetEvent(impl->ready);
    if (!impl->hwnd) return 0;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    // Only the thread that created a window can destroy it, so this cannot move to the destructor.
    DestroyWindow(impl->hwnd);
    return 0;
}
}  // namespace

MessageWindow::MessageWindow(Handler handler) : impl_(new Impl) {
    impl_->handler = std::move(handler);
    impl_->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    impl_->thread = CreateThread(nullptr, 0, &Pump, impl_.get(), 0, &impl_->threadId);
    if (impl_->thread) WaitForSingleObject(impl_->ready, INFINITE);
}

// The quit message queues behind those posted before it, which all arrive first.
MessageWindow::~MessageWindow() {
    if (impl_->thread) {
        PostThreadMessageA(impl_->threadId, WM_QUIT, 0, 0);
        // The handler may still be using impl until the thread ends, so the wait comes before any
        // member is released.
        WaitForSingleObject(impl_->thread, INFINITE);
        CloseHandle(impl_->thread);
    }
    if (impl_->ready) CloseHandle(impl_->ready);
}

ZuWindowHandle MessageWindow::Handle() const { return impl_->hwnd; }

}  // namespace plat
