// The socket-path benchmarks of zudvr-bench.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

void LiveBench(int devices, int channels, double seconds, int pairs);
void ConfigBench(int threads, double seconds, int pairs);
void OpenBench(int pairs);
// calls remote calls from this thread, by the library or the raw client.
void CountCalls(bool library, int calls);
// times opens (with their close), or stream starts (with their stop) on one
// open device, by the library or the raw exchanges.
void CountOpens(bool start, bool library, int times);
void MemoryBench();
// Recordings: searches of a day of N files; device downloads on D devices
// and T download tasks at once; record data on C channels of one device.
void SearchBench(int files, double seconds, int pairs);
void DownloadBench(int devices, double seconds, int pairs);
void DownloadTaskBench(int tasks, double seconds, int pairs);
void RecordDataBench(int channels, double seconds, int pairs);
// A recorder outside the process (a zudvr-sim), so that its threads do not
// share the process's address space with the library's.
struct Peer {
    std::string address;
    std::uint16_t port = 0;
    std::string user, password;
};
// No peers: a simulator in this process per device; else the devices take
// the recorders in turn, so that no one simulator serves every stream.
void ScaleBench(int maxStreams, double seconds, const std::vector<Peer>& peers = {});
// Threads started one after another until the first fails (at most cap),
// with the library's stack reservation and with the program's default.
void ThreadCeiling(int cap);

}  // namespace bench
