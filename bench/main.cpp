// zudvr-bench: the library side by side with raw programs against the same
// simulated recorders on loopback.
//
//   zudvr-bench [SECONDS [PAIRS]]        every measure
//   zudvr-bench --smoke                  each kind of measure once, briefly
//   zudvr-bench calls|open [SECONDS [PAIRS]]
//                                        only the remote-call rows, or open and stream start
//   zudvr-bench recordings [SECONDS [PAIRS]]
//                                        only search, downloads and record data
//   zudvr-bench count library|raw N      N remote calls on the main thread (for strace -ff
//                                        and a counting allocator, per call)
//   zudvr-bench count open|start library|raw N
//                                        N opens and closes, or N stream starts and stops
//   zudvr-bench scale MAX [SECONDS [USER PASSWORD HOST PORT [HOST PORT ...]]]
//                                        the most concurrent live streams, against
//                                        simulators in this process or recorders
//                                        outside it (the devices take them in turn)
//   zudvr-bench threads [CAP]            the most threads this process holds (at most CAP)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"

namespace {
void Recordings(double seconds, int pairs, bool smoke) {
    for (int files : {1, 1000, 7000})
        if (!smoke || files < 7000) bench::SearchBench(files, seconds, pairs);
    for (int devices : {1, 8})
        if (!smoke || devices == 1) bench::DownloadBench(devices, seconds, pairs);
    for (int tasks : {1, 8, 32})
        if (!smoke || tasks == 1) bench::DownloadTaskBench(tasks, seconds, pairs);
    for (int channels : {1, RECORD_CHANNEL_SLOTS})
        if (!smoke || channels == 1) bench::RecordDataBench(channels, seconds, pairs);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "scale") {
        // Recorders outside: USER PASSWORD, then HOST PORT pairs, one per recorder.
        std::vector<bench::Peer> peers;
        for (int i = 6; i + 1 < argc; i += 2)
            peers.push_back(bench::Peer{argv[i], static_cast<std::uint16_t>(std::atoi(argv[i + 1])), argv[4], argv[5]});
        bench::ScaleBench(argc > 2 ? std::atoi(argv[2]) : 1000, argc > 3 ? std::atof(argv[3]) : 5.0, peers);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "threads") {
        bench::ThreadCeiling(argc > 2 ? std::atoi(argv[2]) : 5000);
        return 0;
    }
    if (argc > 4 && std::string(argv[1]) == "count" &&
        (std::string(argv[2]) == "open" || std::string(argv[2]) == "start")) {
        bench::CountOpens(std::string(argv[2]) == "start", std::string(argv[3]) == "library", std::atoi(argv[4]));
        return 0;
    }
    if (argc > 3 && std::string(argv[1]) == "count") {
        bench::CountCalls(std::string(argv[2]) == "library", std::atoi(argv[3]));
        return 0;
    }
    const std::string only = argc > 1 && (std::string(argv[1]) == "calls" || std::string(argv[1]) == "open" ||
                                          std::string(argv[1]) == "recordings")
                                 ? argv[1]
                                 : "";
    if (!only.empty()) {
        --argc;
        ++argv;
    }
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const double seconds = smoke ? 0.1 : argc > 1 ? std::atof(argv[1]) : 1.0;
    const int pairs = smoke ? 1 : argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("zudvr-bench: %.2f s per run, %d alternated pairs; ratio = library / reference (above 1: library ahead)\n",
                seconds, pairs);
    bench::Header();
    if (only == "calls") {
        bench::ConfigBench(1, seconds, pairs);
        bench::ConfigBench(8, seconds, pairs);
        return 0;
    }
    if (only == "open") {
        bench::OpenBench(pairs);
        return 0;
    }
    if (only == "recordings") {
        Recordings(seconds, pairs, smoke);
        return 0;
    }
    bench::LiveBench(1, 1, seconds, pairs);
    bench::LiveBench(1, CHANNEL_SLOTS, seconds, pairs);
    if (!smoke) {
        bench::LiveBench(4, CHANNEL_SLOTS, seconds, pairs);
        bench::LiveBench(8, CHANNEL_SLOTS, seconds, pairs);
    }
    bench::ConfigBench(1, seconds, pairs);
    bench::ConfigBench(8, seconds, pairs);
    bench::OpenBench(pairs);
    Recordings(seconds, pairs, smoke);
    bench::MemoryBench();
    if (smoke) bench::ScaleBench(34, 0.2);
    return 0;
}
