/*
 * Picks the user's settings folder from the environment, writing the result only on success.
 */
#include "platform/user_config.h"

#include <cstdlib>

namespace plat {

bool UserConfigFolder(std::string* folder) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value is passed over for HOME.
    if (xdg && *xdg == '/') {
        *folder = xdg;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return false;
    *folder = std::string(home) + "/.config";
    return true;
}

}  // namespace plat
