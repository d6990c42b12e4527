#include "sdk/lan/lan_listener.h"

namespace zu {

// Filled in with the LAN listeners.
ZuResult StartSearchListener(ZuWindowHandle, std::uint32_t) { return ERR_NOT_SUPPORTED; }
ZuResult StartAlarmListener(ZuWindowHandle, std::uint32_t) { return ERR_NOT_SUPPORTED; }

}  // namespace zu
