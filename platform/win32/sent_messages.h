// Waits of a thread that may own windows to which another thread of the
// library is sending a message: sent messages are handled meanwhile, so the
// sender can finish.
#pragma once
#include "platform/sync.h"
#include "platform/win32/win32_headers.h"

namespace plat {

void WaitHandlingSentMessages(HANDLE h);
HANDLE EventHandle(Event& event);

}  // namespace plat
