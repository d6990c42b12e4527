// Where the password comes from.  It is never printed, logged or stored.
#pragma once
#include <string>

#include "connection.h"

namespace zudvr {

constexpr const char* kPasswordVariable = "ZUDVR_PASSWORD";

// --password, else ZUDVR_PASSWORD, else a line typed without echo after a
// prompt on a terminal, else the first line of standard input.  Only
// --password can give an empty password: an empty one from anywhere else is
// refused rather than sent without the user knowing.  0, or the exit code
// after a message.
int ObtainPassword(const Connection& connection, std::string* password);

}  // namespace zudvr
