// Where the process's executable lives.
#pragma once
#include <cstddef>

namespace plat {

constexpr char kDirSeparator =
#if defined(_WIN32)
    '\\';
#else
    '/';
#endif

// Full path of the executable, NUL-terminated, cut to size - 1 characters.
bool ExecutablePath(char* buffer, std::size_t size);

}  // namespace plat
