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

}  // namespace plat
