// Opening and closing devices: the work behind the open and close exports.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

// The whole open sequence: host text to address, identification by a probe,
// the device, its remote-configuration side, the password check.  *result
// gets the step's code, or the recorder's answer to the check (9, 10 or 11
// with a device).  The pointers are checked by the export.
DeviceHandle OpenDevice(const char* host, std::int32_t port, const char* user, const char* password,
                        std::int32_t* deviceType, std::int32_t* subType, std::int32_t* result);
// ERR_BUSY from inside one of the device's own callbacks, with no effect.
ZuResult CloseDevice(DeviceHandle device);
DeviceHandle SrdkOpenDevice(const char* address, std::int32_t port, const char* user, const char* password);
ZuResult SrdkCloseDevice(DeviceHandle device);

}  // namespace zu
