// Per-task record of a device: busy flag, paths and the window that receives
// the task's status messages.
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

struct TaskNotice {
    std::atomic<std::int32_t> busy{0};
    char localPath[256] = {};
    char remotePath[256] = {};
    ZuWindowHandle window = nullptr;
    std::uint32_t message = 0;
    // Who posts: the device, whose close withdraws what is still queued.
    const void* source = nullptr;
};

// Posts (code, value) to the notice's window when it has one and a message
// number; never waits.  A message that cannot be posted is lost.
void PostStatus(const TaskNotice& notice, std::uint32_t code, std::intptr_t value);

}  // namespace zu
