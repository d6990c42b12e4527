#include <cstdio>

#include "commands.h"
#include "live_session.h"
#include "open_device.h"
#include "password.h"

namespace zudvr {

int RunLive(const Options& o) {
    if (o.host.empty() || o.port == 0 || o.user.empty() || o.channels.empty() || o.out.empty()) {
        std::fprintf(stderr, "live needs --host, --port, --user, --channel and --out\n");
        return 2;
    }
    Opened opened = OpenAndReport(o.host, o.port, o.user, ObtainPassword(o));
    if (!opened.device) return 1;
    LiveRequest request;
    request.channels = o.channels;
    request.seconds = o.seconds;
    request.out = o.out;
    const int r = StreamChannels(opened.device, request);
    ZU_DVR_NET_Close_Device(opened.device);
    return r;
}

}  // namespace zudvr
