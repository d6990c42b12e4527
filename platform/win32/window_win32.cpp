// Status reports reach the application's window as real messages.  They are
// queued in the library and sent from its delivery thread one after the
// other, so that a device's close can withdraw those not yet handled: a
// message posted to the window's own queue could no longer be taken back.
#include "platform/window.h"

#include "platform/message_delivery.h"
#include "platform/win32/sent_messages.h"
#include "platform/win32/win32_headers.h"

namespace plat {

std::intptr_t HandOver(const QueuedMessage& msg) {
    return static_cast<std::intptr_t>(::SendMessageA(static_cast<HWND>(msg.window), msg.message,
                                                     static_cast<WPARAM>(msg.wParam),
                                                     static_cast<LPARAM>(msg.lParam)));
}

// The procedure runs on the window's thread, inside a message sent to it.
bool InsideHandOver(const QueuedMessage& msg, const Thread&) {
    return ::GetWindowThreadProcessId(static_cast<HWND>(msg.window), nullptr) == ::GetCurrentThreadId() &&
           ::InSendMessage();
}

void WaitServingMessages(Event& event) { WaitHandlingSentMessages(EventHandle(event)); }

bool PostWindowMessage(ZuWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, const void* source) {
    if (!window || !::IsWindow(static_cast<HWND>(window))) return false;
    return TheDelivery().Post(QueuedMessage{window, message, wParam, lParam, source});
}

std::intptr_t SendWindowMessage(ZuWindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    if (!window) return 0;
    return static_cast<std::intptr_t>(::SendMessageA(static_cast<HWND>(window), message,
                                                     static_cast<WPARAM>(wParam),
                                                     static_cast<LPARAM>(lParam)));
}

}  // namespace plat
