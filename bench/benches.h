// The socket-path benchmarks of zudvr-bench.
#pragma once

namespace bench {

void LiveBench(int devices, int channels, double seconds, int pairs);
void ConfigBench(int threads, double seconds, int pairs);
void OpenBench(int pairs);
void MemoryBench();
void ScaleBench(int maxStreams, double seconds);

}  // namespace bench
