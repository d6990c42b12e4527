/*
 * Forwards a task's status to the platform's window post, tagged with the notice's source.
 */
#include "sdk/device/task_notice.h"

#include "platform/window.h"

namespace zu {

void PostStatus(const TaskNotice& notice, std::uint32_t code, std::intptr_t value) {
    if (notice.window && notice.message) plat::PostWindowMessage(notice.window, notice.message, code, value, notice.source);
}

}  // namespace zu
