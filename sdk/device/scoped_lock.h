// The library's lock guard is the platform's, over its critical section.
#pragma once
#include "platform/sync.h"

namespace zu {

using plat::ScopedLock;

}  // namespace zu
