#include "output.h"

#include <cstdarg>

#include "platform/console.h"

namespace zudvr {

namespace {
std::FILE* g_results = nullptr;
}  // namespace

void ReserveStandardOutput() {
    if (!g_results) g_results = plat::DivertStandardOutput();
}

std::FILE* Results() { return g_results ? g_results : stdout; }

void Complain(const char* format, ...) {
    std::fflush(Results());
    std::fputs("zudvr: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace zudvr
