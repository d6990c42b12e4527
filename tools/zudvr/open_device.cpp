#include "open_device.h"

#include "exit_codes.h"
#include "output.h"
#include "results.h"

namespace zudvr {

Opened OpenAndReport(const std::string& address, int port, const std::string& user, const std::string& password,
                     bool report) {
    Opened o;
    o.device = ZU_DVR_NET_Open_Device(address.c_str(), port, user.c_str(), password.c_str(), &o.type, &o.subType,
                                      &o.result, 0);
    if (!o.device) {
        // A recorder's answer to the password check is not negative.
        if (o.result >= 0) {
            Complain("open %s:%d: the recorder did not accept %s (answer %d)", address.c_str(), port, user.c_str(),
                     static_cast<int>(o.result));
            o.exitCode = kExitRefused;
        } else {
            Complain("open %s:%d as %s failed: %s", address.c_str(), port, user.c_str(),
                     DescribeResult(o.result).c_str());
            o.exitCode = ExitForResult(o.result);
        }
        return o;
    }
    if (!report) return o;
    std::FILE* out = Results();
    std::fprintf(out, "opened %s:%d as %s\n", address.c_str(), port, user.c_str());
    std::fprintf(out, "device type 0x%08X\n", static_cast<unsigned>(o.type));
    if (o.subType)
        std::fprintf(out, "sub-type    0x%08X\n", static_cast<unsigned>(o.subType));
    else
        std::fprintf(out, "sub-type    not in the library's table\n");
    std::fprintf(out, "password answer %d\n", static_cast<int>(o.result));
    std::fflush(out);
    return o;
}

}  // namespace zudvr
