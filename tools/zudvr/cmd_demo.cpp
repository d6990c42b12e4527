// The demo: an embedded recorder simulator on a loopback address, opened and
// watched through the library's exported functions like any recorder.
#include <CLI/CLI.hpp>
#include <random>
#include <string>

#include "command.h"
#include "exit_codes.h"
#include "live_session.h"
#include "open_device.h"
#include "output.h"
#include "sim/recorder/recorder_sim.h"

namespace zudvr {

namespace {
// A password made up for this run only.
std::string FreshPassword() {
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device rd;
    std::string p;
    // sizeof counts the terminating zero, so 1 is taken off: 33 - 1 = 32 characters, indexes 0 to
    // 31. The set leaves out l, o, 0 and 1.
    for (int i = 0; i < 16; ++i) p += kChars[rd() % (sizeof kChars - 1)];
    return p;
}

// Runs the whole demo and returns 0 only when streaming did. The user must be the same on both
// sides: it is added to the simulator before Start and then given to OpenDevice.
int RunDemo() {
    std::FILE* out = Results();
    std::fprintf(out, "%s\n", VersionText().c_str());
    sim::RecorderSim recorder;
    const std::string user = "demo", password = FreshPassword();
    recorder.AddUser(user, password, 9);
    recorder.SetStreamRate(512 * 1024);
    if (!recorder.Start()) {
        Complain("cannot start the embedded recorder simulator");
        return kExitFailure;
    }
    std::fprintf(out, "embedded recorder simulator on %s:%u\n", recorder.Address().c_str(), recorder.Port());

    Opened opened = OpenDevice(recorder.Address(), recorder.Port(), user, password);
    if (!opened.device) return opened.exitCode;
    PrintOpened(out, opened);
    LiveRequest request;
    request.channels = {0};
    request.seconds = 2.0;
    // Gives StreamChannels the simulator's own byte pattern to compare the received data with.
    request.pattern = &sim::RecorderSim::PatternByte;
    std::fprintf(out, "streaming channel 0 for %.0f s ...\n", request.seconds);
    // Shows the line before the two seconds of streaming begin, even when output is buffered.
    std::fflush(out);
    const int r = StreamChannels(opened.device, request);
    // The device is closed while the recorder still runs; r keeps the streaming result for the
    // last line and the exit code.
    ZU_DVR_NET_Close_Device(opened.device);
    recorder.Stop();
    std::fprintf(out, r == 0 ? "demo done\n" : "demo FAILED\n");
    return r;
}
}  // namespace

Runner SetupDemo(CLI::App& command) {
    command.description(
        "starts a recorder simulator on a loopback address, opens it, streams channel 0 for two seconds and "
        "checks every byte");
    return [] { return RunDemo(); };
}

}  // namespace zudvr
