// Reading a secret from the terminal without echoing it.
#pragma once
#include <string>

namespace plat {

// Reads one line from standard input with echo switched off while a terminal
// is attached; false at end of input.
bool ReadSecretLine(std::string* line);

}  // namespace plat
