/*
 * Streams one or more channels live and leaves the writing, counting and summary to
 * StreamChannels. The setup binds the options, and its runner calls RunLive, which refuses
 * impossible combinations before it opens the recorder. Once the session is open, interrupts are
 * caught and the options are turned into a LiveRequest. The exit code is whatever StreamChannels
 * returns.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "command.h"
#include "exit_codes.h"
#include "live_session.h"
#include "output.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "recorder_target.h"
#include "sim/recorder/recorder_sim.h"

namespace zudvr {

namespace {
struct LiveOptions {
    TargetOptions target;
    std::vector<int> channels;
    // 0 stands for no time limit. It lies outside the range of --seconds, so it is reached by
    // leaving the option out.
    double seconds = 0;
    std::string out;
};

int RunLive(LiveOptions& o) {
    // Sorting brings equal channels together for the test below: 3, 1, 3 becomes 1, 3, 3. The copy
    // leaves the user's order as it was for the request.
    std::vector<int> sorted = o.channels;
    std::sort(sorted.begin(), sorted.end());
    // A second registration of a channel would take the first one's data.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        Complain("a channel is given twice");
        return kExitUsage;
    }
    if (o.out == "-" && o.channels.size() != 1) {
        Complain("--out - takes exactly one --channel");
        return kExitUsage;
    }
    if (o.out == "-" && Mode().json) {
        Complain("--out - carries the stream on standard output; --json cannot share it");
        return kExitUsage;
    }
    RecorderTarget target;
    if (int code = target.Open(o.target)) return code;
    // From here an interrupt ends the streams, and the summary is printed.
    plat::CatchInterrupts();
    LiveRequest request;
    request.channels = o.channels;
    request.seconds = o.seconds;
    request.out = o.out;
    // The embedded recorder's bytes are known: each is checked.
    if (target.Simulated()) request.pattern = &sim::RecorderSim::PatternByte;
    // The status line goes with standard error, so it can be shown while standard output is a
    // pipe; --quiet or a redirected standard error turns it off.
    request.statusLine = plat::IsTerminal(plat::StdStream::Error) && !Mode().quiet;
    return StreamChannels(target.Device(), request);
}
}  // namespace

Runner SetupLive(CLI::App& command) {
    command.description(
        "streams channels live, into files or to standard output, and prints bytes and rate per channel");
    auto o = std::make_shared<LiveOptions>();
    AddTargetOptions(command, &o->target,
                     "Channel N goes to NAME.chN, for one channel as for several.  On a terminal a status line "
                     "shows bytes and rate per channel.  Ctrl-C stops the streams cleanly and prints the "
                     "summary; a reader of --out - that closes the pipe ends the stream quietly.  A channel "
                     "that sends nothing in its time counts as lost.");
    command.add_option("--channel", o->channels, "a channel to stream (0 to 16); give it again for more")
        ->required()
        ->check(CLI::Range(0, CHANNEL_SLOTS - 1));
    command.add_option("--seconds", o->seconds, "how long to stream; without it, until Ctrl-C or the streams end")
        ->check(CLI::Range(0.001, 1e7));
    command.add_option("--out", o->out,
                       "NAME: writes channel N to NAME.chN; -: writes the one channel to standard output (for a "
                       "pipe); without it the bytes are only counted");
    return [o] { return RunLive(*o); };
}

}  // namespace zudvr
