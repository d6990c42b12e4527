// Millisecond ticks and calendar time.
#pragma once
#include <cstdint>
#include "ZuDvrNet.h"

namespace plat {

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
std::uint32_t TickMs();
void LocalTime(ZuSystemTime* out);
void UtcTime(ZuSystemTime* out);

}  // namespace plat
