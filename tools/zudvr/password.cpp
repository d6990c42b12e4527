/*
 * Tries the password sources in order and stops at the first that applies, so the prompt comes
 * last.
 */
#include "password.h"

#include <cstdlib>

#include "exit_codes.h"
#include "output.h"
#include "platform/console.h"

namespace zudvr {

int ObtainPassword(const Connection& c, std::string* password) {
    // Tests the flag, not the text, so that an explicitly empty password counts as given.
    if (c.passwordGiven) {
        *password = c.password;
        return kExitOk;
    }
    const char* env = std::getenv(kPasswordVariable);
    if (env && *env) {
        *password = env;
        return kExitOk;
    }
    const bool terminal = plat::IsTerminal(plat::StdStream::Input);
    // Reading a password line here would swallow the start of the piped data, so the command stops
    // instead.
    if (c.stdinIsData && !terminal) {
        Complain("standard input carries the data: give the password in %s or with --password", kPasswordVariable);
        return kExitUsage;
    }
    std::string line;
    if (!plat::ReadSecretLine("password for " + c.user + "@" + c.host + ": ", &line) || line.empty()) {
        Complain("no password %s (set %s, or give --password '' for an empty one)",
                 terminal ? "typed" : "on standard input", kPasswordVariable);
        return kExitUsage;
    }
    *password = line;
    return kExitOk;
}

}  // namespace zudvr
