/*
 * Builds work file names from an atomic counter, so concurrent handlers never share one.
 */
#include "http/http_context.h"

namespace zugw {

std::string HttpContext::WorkFile(const char* suffix) {
    static std::atomic<unsigned long long> next{0};
    return workDir + "/" + std::to_string(++next) + suffix;
}

}  // namespace zugw
