// The demo: an embedded recorder simulator on a loopback address, opened and
// watched through the library's exported functions like any recorder.
#include <cstdio>
#include <random>
#include <string>

#include "commands.h"
#include "live_session.h"
#include "open_device.h"
#include "results.h"
#include "sim/recorder_sim.h"

namespace zudvr {

namespace {
// A password made up for this run only.
std::string FreshPassword() {
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device rd;
    std::string p;
    for (int i = 0; i < 16; ++i) p += kChars[rd() % (sizeof kChars - 1)];
    return p;
}
}  // namespace

int RunDemo() {
    RunVersion();
    sim::RecorderSim recorder;
    const std::string user = "demo", password = FreshPassword();
    recorder.AddUser(user, password, 9);
    recorder.SetStreamRate(512 * 1024);
    if (!recorder.Start()) {
        std::printf("cannot start the embedded recorder simulator\n");
        return 1;
    }
    std::printf("embedded recorder simulator on %s:%u\n", recorder.Address().c_str(), recorder.Port());

    Opened opened = OpenAndReport(recorder.Address(), recorder.Port(), user, password);
    if (!opened.device) return 1;
    LiveRequest request;
    request.channels = {0};
    request.seconds = 2.0;
    request.pattern = &sim::RecorderSim::PatternByte;
    std::printf("streaming channel 0 for %.0f s ...\n", request.seconds);
    std::fflush(stdout);
    const int r = StreamChannels(opened.device, request);
    ZU_DVR_NET_Close_Device(opened.device);
    recorder.Stop();
    std::printf(r == 0 ? "demo done\n" : "demo FAILED\n");
    return r;
}

}  // namespace zudvr
