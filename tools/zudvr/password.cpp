#include "password.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace zudvr {

std::string ObtainPassword(const Options& options) {
    if (options.passwordGiven) return options.password;
    if (const char* env = std::getenv("ZUDVR_PASSWORD")) return env;
    std::fprintf(stderr, "password for %s: ", options.user.c_str());
    std::fflush(stderr);
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace zudvr
