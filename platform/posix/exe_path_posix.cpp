/*
 * Reads the link /proc/self/exe; readlink writes no NUL, so one byte is held back for it.
 */
#include "platform/exe_path.h"

#include <unistd.h>

namespace plat {

bool ExecutablePath(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return false;
    ssize_t n = ::readlink("/proc/self/exe", buffer, size - 1);
    if (n < 0) {
        buffer[0] = '\0';
        return false;
    }
    buffer[n] = '\0';
    return true;
}

}  // namespace plat
