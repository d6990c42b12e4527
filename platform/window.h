// Window messages to the application.
#pragma once
#include <cstdint>
#include "ZuDvrNet.h"

namespace plat {

// Asynchronous; delivered in posting order on the window's thread.  False
// when the message cannot be queued (it is then lost).
bool PostWindowMessage(ZuWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);
// Synchronous: returns once the window procedure has handled the message.
std::intptr_t SendWindowMessage(ZuWindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam);

// Makes ready what delivery needs.  An object that sends messages from a
// thread it ends at unload calls it before its own construction is over, so
// that delivery outlives it (statics end in reverse order of construction).
void PrepareMessageDelivery();

}  // namespace plat
