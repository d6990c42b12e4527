// Opening and closing devices, and host names.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

// A null handle tells of failure; on success *result holds the recorder's accepting answer, 9, 10
// or 11, not 0.
DeviceHandle OpenDevice(const char* host, std::int32_t port, const char* user, const char* password,
                        std::int32_t* deviceType, std::int32_t* subType, std::int32_t* result);
ZuResult CloseDevice(DeviceHandle device);
DeviceHandle SrdkOpenDevice(const char* address, std::int32_t port, const char* user, const char* password);
ZuResult SrdkCloseDevice(DeviceHandle device);
// out needs 65 bytes, the terminator included.
ZuResult GetHostByName(const char* host, char* out);

}  // namespace zu
