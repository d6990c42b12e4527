#include "open_device.h"

#include <cstdio>

#include "results.h"

namespace zudvr {

Opened OpenAndReport(const std::string& host, int port, const std::string& user, const std::string& password) {
    Opened o;
    o.device = ZU_DVR_NET_Open_Device(host.c_str(), port, user.c_str(), password.c_str(), &o.type, &o.subType,
                                      &o.result, 0);
    if (!o.device) {
        if (o.result >= 0)
            std::printf("open %s:%d: the recorder did not accept %s (answer %d)\n", host.c_str(), port, user.c_str(),
                        o.result);
        else
            std::printf("open %s:%d as %s failed: %s\n", host.c_str(), port, user.c_str(),
                        DescribeResult(o.result).c_str());
        return o;
    }
    std::printf("opened %s:%d as %s\n", host.c_str(), port, user.c_str());
    std::printf("device type 0x%08X\n", static_cast<unsigned>(o.type));
    if (o.subType)
        std::printf("sub-type    0x%08X\n", static_cast<unsigned>(o.subType));
    else
        std::printf("sub-type    not in the library's table\n");
    std::printf("password answer %d\n", o.result);
    return o;
}

}  // namespace zudvr
