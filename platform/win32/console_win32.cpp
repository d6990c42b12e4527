#include "platform/console.h"

#include <iostream>

#include "platform/win32/win32_headers.h"

namespace plat {

bool ReadSecretLine(std::string* line) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &saved);
    if (console) ::SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    bool ok = static_cast<bool>(std::getline(std::cin, *line));
    if (console) {
        ::SetConsoleMode(in, saved);
        std::cerr << '\n';
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return ok;
}

}  // namespace plat
