#include "sdk/api/device_lifecycle.h"

namespace zu {

// Filled in with opening a device.
DeviceHandle OpenDevice(const char*, std::int32_t, const char*, const char*, std::int32_t*, std::int32_t*,
                        std::int32_t* result) {
    *result = ERR_NOT_SUPPORTED;
    return nullptr;
}
ZuResult CloseDevice(DeviceHandle) { return ERR_NOT_SUPPORTED; }
ZuResult GetHostByName(const char*, char*) { return ERR_NOT_SUPPORTED; }

}  // namespace zu
