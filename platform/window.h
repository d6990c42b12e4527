// Window messages to the application.
#pragma once
#include <cstdint>
#include "ZuDvrNet.h"

namespace plat {

// Asynchronous; delivered in posting order on the window's thread by the
// library's delivery thread.  source names who posted (a device), for
// DiscardWindowMessages.  False when the message cannot be queued (it is
// then lost).
bool PostWindowMessage(ZuWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, const void* source = nullptr);
// Synchronous: returns once the window procedure has handled the message.
std::intptr_t SendWindowMessage(ZuWindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam);

// The end of a source: its messages still queued are dropped, and one being
// handled is waited for (while waiting, messages sent to this thread's
// windows are handled), so that none reaches a window once this returns.
// From inside the window procedure that handles one of them it does not
// wait for that one.  The source posts nothing afterwards.
void DiscardWindowMessages(const void* source);

// Makes ready what delivery needs.  An object that sends messages from a
// thread it ends at unload calls it before its own construction is over, so
// that delivery outlives it (statics end in reverse order of construction).
void PrepareMessageDelivery();

}  // namespace plat
