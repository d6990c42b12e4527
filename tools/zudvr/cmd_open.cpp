#include <cstdio>

#include "commands.h"
#include "open_device.h"
#include "password.h"

namespace zudvr {

int RunVersion() {
    std::printf("library %s, remote configuration %s\n", ZU_DVR_NET_GetSDKVersion(), ZU_DVR_NET_GetSRDKVersion());
    return 0;
}

int RunOpen(const Options& o) {
    if (o.host.empty() || o.port == 0 || o.user.empty()) {
        std::fprintf(stderr, "open needs --host, --port and --user\n");
        return 2;
    }
    Opened opened = OpenAndReport(o.host, o.port, o.user, ObtainPassword(o));
    if (!opened.device) return 1;
    ZU_DVR_NET_Close_Device(opened.device);
    return 0;
}

}  // namespace zudvr
