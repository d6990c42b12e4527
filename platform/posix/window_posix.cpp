// Without a windowing system a window is the application's record: the
// delivery thread calls its procedure, for posted and sent messages alike.
#include "platform/message_delivery.h"
#include "platform/window.h"

namespace plat {

std::intptr_t HandOver(const QueuedMessage& msg) {
    return msg.window->proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool InsideHandOver(const QueuedMessage&, const Thread& delivery) { return delivery.IsCurrent(); }

void WaitServingMessages(Event& event) { event.Wait(kInfinite); }

bool PostWindowMessage(ZuWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, const void* source) {
    if (!window || !window->proc) return false;
    return TheDelivery().Post(QueuedMessage{window, message, wParam, lParam, source});
}

std::intptr_t SendWindowMessage(ZuWindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    if (!window || !window->proc) return 0;
    return TheDelivery().Send(QueuedMessage{window, message, wParam, lParam});
}

}  // namespace plat
