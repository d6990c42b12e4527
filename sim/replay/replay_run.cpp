/*
 * Runs one replay from options to exit code: it parses the ignore list, loads the capture, starts
 * the listeners, then waits for an outcome and prints it. A bad ignore list returns 2; a failed
 * start or replay returns 1.
 */
#include "sim/replay/replay_run.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "sim/replay/replay_session.h"

namespace sim {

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
    std::fflush(stdout);
    plat::CatchInterrupts();
    const std::uint32_t start = plat::TickMs();
    // Waits in steps of 100 ms so that an interrupt or the time limit is noticed. The unsigned
    // tick difference stays right when the counter wraps.
    while (!replay.WaitFinished(100)) {
        if (plat::Interrupted()) break;
        if (o.seconds >= 0 && plat::TickMs() - start >= static_cast<std::uint32_t>(o.seconds) * 1000u) break;
    }
    // The verdict is taken before Stop, because stopping releases connections held open at the end
    // of their capture, and those then count as done.
    const bool passed = replay.Passed();
    std::printf("zudvr-sim: replay %s: %s\n", passed ? "passed" : "failed", replay.Report().c_str());
    std::fflush(stdout);
    replay.Stop();
    return passed ? 0 : 1;
}

}  // namespace sim
