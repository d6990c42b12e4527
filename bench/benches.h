// The socket-path benchmarks of zudvr-bench.
#pragma once
#include <cstdint>
#include <string>

namespace bench {

void LiveBench(int devices, int channels, double seconds, int pairs);
void ConfigBench(int threads, double seconds, int pairs);
void OpenBench(int pairs);
void MemoryBench();
// A recorder outside the process (a zudvr-sim), so that its threads do not
// share the process's address space with the library's.
struct Peer {
    std::string address;
    std::uint16_t port = 0;
    std::string user, password;
};
// peer null: a simulator in this process per device.
void ScaleBench(int maxStreams, double seconds, const Peer* peer = nullptr);

}  // namespace bench
