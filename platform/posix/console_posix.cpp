/*
 * Terminal and standard-stream helpers for command-line programs: reading a line without echo,
 * telling terminals from pipes, and keeping results apart from other output.
 */
#include "platform/console.h"

#include <csignal>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace plat {

bool ReadSecretLine(const std::string& prompt, std::string* line) {
    termios saved{};
    // Input from a pipe or file has no echo to turn off and gets no prompt.
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::cerr << prompt << std::flush;
    }
    bool ok = static_cast<bool>(std::getline(std::cin, *line));
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's own Enter was not echoed.
        std::cerr << '\n';
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return ok;
}

bool IsTerminal(StdStream stream) {
    switch (stream) {
        case StdStream::Input: return ::isatty(STDIN_FILENO) != 0;
        case StdStream::Output: return ::isatty(STDOUT_FILENO) != 0;
        case StdStream::Error: return ::isatty(STDERR_FILENO) != 0;
    }
    return false;
}

std::FILE* DivertStandardOutput() {
    // Text still buffered would otherwise come out on standard error after the dup2.
    std::fflush(stdout);
    const int kept = ::dup(STDOUT_FILENO);
    if (kept < 0) return nullptr;
    std::FILE* results = ::fdopen(kept, "w");
    if (!results || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        // fclose also closes kept, so only one of the two may run.
        if (results) std::fclose(results);
        else ::close(kept);
        return nullptr;
    }
    return results;
}

void SetBinaryMode(std::FILE*) {}

// A write to a closed pipe then fails with EPIPE instead of ending the process.
void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace plat
