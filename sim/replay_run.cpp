/*
 * Runs one replay from the command options and turns its outcome into an exit code: 2 for a bad
 * ignore list, 1 when loading, listening or the replay fails, 0 when it passes. RunReplay polls
 * the replayer until it finishes or is told to give up. With o.seconds zero or more that is a time
 * limit; with a negative value a watcher thread reads stdin and sets g_inputEnded at its end.
 */
#include "sim/replay_run.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/replay_session.h"

namespace sim {

namespace {
std::atomic<bool> g_inputEnded{false};

unsigned WatchInput(void*) {
    while (std::fgetc(stdin) != EOF) {
    }
    g_inputEnded = true;
    return 0;
}
}  // namespace

int RunReplay(const ReplayOptions& o) {
    IgnoredFields ignore;
    std::string error;
    if (!ParseIgnoredFields(o.ignore, &ignore, &error)) {
        std::fprintf(stderr, "zudvr-sim: --replay-ignore: %s\n", error.c_str());
        return 2;
    }
    SessionReplayer replay;
    replay.SetIgnored(ignore);
    if (!replay.Load(o.file, &error) || !replay.Start(o.address, &error)) {
        std::fprintf(stderr, "zudvr-sim: %s\n", error.c_str());
        return 1;
    }
    std::string ports;
    for (std::uint16_t p : replay.Ports()) ports += (ports.empty() ? "" : ",") + std::to_string(p);
    std::printf("zudvr-sim: replaying %zu connections of %s on %s port %s\n", replay.Connections(), o.file.c_str(),
                replay.Address().c_str(), ports.c_str());
    // Flushed so that a parent process reading a pipe sees the address and ports before the replay
    // ends.
    std::fflush(stdout);
    plat::Thread input;
    if (o.seconds < 0) input.Start(&WatchInput, nullptr);
    const std::uint32_t start = plat::TickMs();
    while (!replay.WaitFinished(100)) {
        if (g_inputEnded.load()) break;
        // Unsigned subtraction gives the right elapsed time even when the tick counter wraps.
        if (o.seconds >= 0 && plat::TickMs() - start >= static_cast<std::uint32_t>(o.seconds) * 1000u) break;
    }
    const bool passed = replay.Passed();
    std::printf("zudvr-sim: replay %s: %s\n", passed ? "passed" : "failed", replay.Report().c_str());
    std::fflush(stdout);
    replay.Stop();
    std::fflush(stdout);
    // The input watcher may still wait on stdin: the process ends without it.
    if (input.Held() && !input.Ended()) std::_Exit(passed ? 0 : 1);
    return passed ? 0 : 1;
}

}  // namespace sim
