// Where a user's settings live: $XDG_CONFIG_HOME (else ~/.config) on POSIX,
// %APPDATA% on Windows.
#pragma once
#include <string>

namespace plat {

// The folder, without a trailing separator; false when the environment
// names none.
bool UserConfigFolder(std::string* folder);

}  // namespace plat
