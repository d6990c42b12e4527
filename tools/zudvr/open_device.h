// Opening a recorder from the command line's host, port and user.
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
};

// Prints the outcome; the password is never printed.
Opened OpenAndReport(const std::string& host, int port, const std::string& user, const std::string& password);

}  // namespace zudvr
