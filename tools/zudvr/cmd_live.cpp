#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "command.h"
#include "connection.h"
#include "exit_codes.h"
#include "live_session.h"
#include "open_device.h"
#include "output.h"

namespace zudvr {

namespace {
struct LiveOptions {
    Connection connection;
    std::vector<int> channels;
    double seconds = 2.0;
    std::string out;
};
}  // namespace

Runner SetupLive(CLI::App& command) {
    command.description("streams channels live into files and prints bytes and rate per channel");
    auto o = std::make_shared<LiveOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("--channel", o->channels, "a channel to stream (0 to 16); give it again for more")
        ->required()
        ->check(CLI::Range(0, CHANNEL_SLOTS - 1));
    command.add_option("--seconds", o->seconds, "how long to stream")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 86400.0));
    command.add_option("--out", o->out, "the file to write (FILE.chN for each of several channels)")->required();
    return [o] {
        std::vector<int> sorted = o->channels;
        std::sort(sorted.begin(), sorted.end());
        // A second registration of a channel would take the first one's data.
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
            Complain("a channel is given twice");
            return static_cast<int>(kExitUsage);
        }
        Endpoint e;
        if (int code = PrepareEndpoint(o->connection, &e)) return code;
        Opened opened = OpenAndReport(e.address, o->connection.port, o->connection.user, e.password);
        if (!opened.device) return opened.exitCode;
        LiveRequest request;
        request.channels = o->channels;
        request.seconds = o->seconds;
        request.out = o->out;
        const int r = StreamChannels(opened.device, request);
        ZU_DVR_NET_Close_Device(opened.device);
        return r;
    };
}

}  // namespace zudvr
