/*
 * Reads the user's folder from APPDATA; when unset or empty, *folder stays untouched.
 */
#include "platform/user_config.h"

#include <cstdlib>

namespace plat {

bool UserConfigFolder(std::string* folder) {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) return false;
    *folder = appData;
    return true;
}

}  // namespace plat
