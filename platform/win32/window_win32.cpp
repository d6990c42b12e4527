// Status reports go to the application's window as real messages.
#include "platform/window.h"

#include "platform/win32/win32_headers.h"

namespace plat {

// The system delivers; nothing to make ready.
void PrepareMessageDelivery() {}

bool PostWindowMessage(ZuWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    if (!window) return false;
    return ::PostMessageA(static_cast<HWND>(window), message, static_cast<WPARAM>(wParam),
                          static_cast<LPARAM>(lParam)) != FALSE;
}

std::intptr_t SendWindowMessage(ZuWindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    if (!window) return 0;
    return static_cast<std::intptr_t>(::SendMessageA(static_cast<HWND>(window), message,
                                                     static_cast<WPARAM>(wParam),
                                                     static_cast<LPARAM>(lParam)));
}

}  // namespace plat
