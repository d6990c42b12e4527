// Opening a recorder through ZU_DVR_NET_Open_Device, with the outcome on the
// results or as a message.
#pragma once
#include <cstdint>
#include <string>

#include "ZuDvrNet.h"

namespace zudvr {

struct Opened {
    DeviceHandle device = nullptr;
    std::int32_t type = 0;
    std::int32_t subType = 0;
    std::int32_t result = 0;
    int exitCode = 0;  // when device is null
};

// Prints the device type, the sub-type and the password answer (unless
// report is false: failures only); the password is never printed.
Opened OpenAndReport(const std::string& address, int port, const std::string& user, const std::string& password,
                     bool report = true);

}  // namespace zudvr
