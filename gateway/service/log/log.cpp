/*
 * Writes a message to standard error as one line, turning line breaks into spaces and holding a
 * lock while printing.
 */
#include "log/log.h"

#include <cstdio>
#include <mutex>

namespace zugw {

void LogLine(const std::string& line) {
    static std::mutex lock;
    std::string text = line;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::lock_guard<std::mutex> l(lock);
    std::fprintf(stderr, "zudvr-gateway: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace zugw
