#include "password.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace zudvr {

std::string ObtainPassword(const Options& options) {
    if (options.passwordGiven) return options.password;
    if (const char* env = std::getenv("ZUDVR_PASSWORD")) return env;
    std::fprintf(stderr, "password for %s: ", options.user.c_str());
    std::fflush(stderr);
    std::string line;
    plat::ReadSecretLine(&line);  // typed without echo
    return line;
}

}  // namespace zudvr
