// The commands of zudvr.
#pragma once
#include "args.h"

namespace zudvr {

int RunVersion();
int RunOpen(const Options& options);
int RunLive(const Options& options);
int RunDemo();

}  // namespace zudvr
