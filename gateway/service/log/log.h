// One line per event on standard error, whole lines only (journal friendly).
// Never give it a secret.
#pragma once
#include <string>

namespace zugw {

void LogLine(const std::string& line);

}  // namespace zugw
