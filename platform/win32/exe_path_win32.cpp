#include "platform/exe_path.h"

#include "platform/win32/win32_headers.h"

namespace plat {

bool ExecutablePath(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return false;
    DWORD cap = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    // The process's executable, not this library.
    DWORD n = ::GetModuleFileNameA(nullptr, buffer, cap);
    if (n == 0) {
        buffer[0] = '\0';
        return false;
    }
    // A cut path may come back without its NUL.
    if (n >= cap) n = cap - 1;
    buffer[n] = '\0';
    return true;
}

}  // namespace plat
