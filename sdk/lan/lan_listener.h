// The two LAN listeners: recorder search answers and alarm announcements.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

ZuResult StartSearchListener(ZuWindowHandle window, std::uint32_t message);
ZuResult StartAlarmListener(ZuWindowHandle window, std::uint32_t message);

}  // namespace zu
