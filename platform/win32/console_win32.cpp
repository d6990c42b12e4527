/*
 * Reads a line with echo off, tells whether a standard stream is a terminal, and redirects or
 * changes the mode of C streams.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <iostream>

#include "platform/win32/win32_headers.h"

namespace plat {

bool ReadSecretLine(const std::string& prompt, std::string* line) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    // GetConsoleMode fails for a pipe or file; the line is then read with no prompt and no mode
    // change.
    const bool console = in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &saved);
    if (console) {
        ::SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        std::cerr << prompt << std::flush;
    }
    bool ok = static_cast<bool>(std::getline(std::cin, *line));
    if (console) {
        ::SetConsoleMode(in, saved);
        std::cerr << '\n';
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return ok;
}

bool IsTerminal(StdStream stream) {
    switch (stream) {
        case StdStream::Input: return ::_isatty(0) != 0;
        case StdStream::Output: return ::_isatty(1) != 0;
        case StdStream::Error: return ::_isatty(2) != 0;
    }
    return false;
}

// The returned stream writes to the original output, while later writes to stdout go to standard
// error.
std::FILE* DivertStandardOutput() {
    // Buffered text must reach the old destination before descriptor 1 changes.
    std::fflush(stdout);
    const int kept = ::_dup(1);
    if (kept < 0) return nullptr;
    std::FILE* results = ::_fdopen(kept, "w");
    if (!results || ::_dup2(2, 1) < 0) {
        // After _fdopen succeeds the stream owns the descriptor, so fclose closes both.
        if (results) std::fclose(results);
        else ::_close(kept);
        return nullptr;
    }
    return results;
}

void SetBinaryMode(std::FILE* stream) {
    std::fflush(stream);
    ::_setmode(::_fileno(stream), _O_BINARY);
}

// Windows has no such signal: the write fails with EPIPE already.
void IgnoreBrokenPipe() {}

}  // namespace plat
