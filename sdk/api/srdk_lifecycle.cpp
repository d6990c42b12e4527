#include "sdk/api/device_lifecycle.h"

namespace zu {

// Filled in with remote configuration.
DeviceHandle SrdkOpenDevice(const char*, std::int32_t, const char*, const char*) { return nullptr; }
ZuResult SrdkCloseDevice(DeviceHandle) { return ERR_NOT_SUPPORTED; }

}  // namespace zu
