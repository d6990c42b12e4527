// zudvr-bench: the library side by side with raw programs against the same
// simulated recorders on loopback.
//
//   zudvr-bench [SECONDS [PAIRS]]        every measure
//   zudvr-bench --smoke                  each kind of measure once, briefly
//   zudvr-bench scale MAX [SECONDS [HOST PORT USER PASSWORD]]
//                                        the most concurrent live streams, against
//                                        simulators in this process or one recorder
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "scale") {
        bench::Peer peer;
        const bool external = argc > 7;
        if (external)
            peer = bench::Peer{argv[4], static_cast<std::uint16_t>(std::atoi(argv[5])), argv[6], argv[7]};
        bench::ScaleBench(argc > 2 ? std::atoi(argv[2]) : 1000, argc > 3 ? std::atof(argv[3]) : 5.0,
                          external ? &peer : nullptr);
        return 0;
    }
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const double seconds = smoke ? 0.1 : argc > 1 ? std::atof(argv[1]) : 1.0;
    const int pairs = smoke ? 1 : argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("zudvr-bench: %.2f s per run, %d alternated pairs; ratio = library / reference (above 1: library ahead)\n",
                seconds, pairs);
    bench::Header();
    bench::LiveBench(1, 1, seconds, pairs);
    bench::LiveBench(1, CHANNEL_SLOTS, seconds, pairs);
    if (!smoke) {
        bench::LiveBench(4, CHANNEL_SLOTS, seconds, pairs);
        bench::LiveBench(8, CHANNEL_SLOTS, seconds, pairs);
    }
    bench::ConfigBench(1, seconds, pairs);
    bench::ConfigBench(8, seconds, pairs);
    bench::OpenBench(pairs);
    bench::MemoryBench();
    if (smoke) bench::ScaleBench(34, 0.2);
    return 0;
}
