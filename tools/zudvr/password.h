// Where the password comes from: never echoed into output or logs.
#pragma once
#include <string>

#include "args.h"

namespace zudvr {

// --password, else ZUDVR_PASSWORD, else a line read after a prompt on stderr.
std::string ObtainPassword(const Options& options);

}  // namespace zudvr
