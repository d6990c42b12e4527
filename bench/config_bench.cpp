// Remote calls: calls per second and latency of ZU_SRDK_GUI_GetAttr on T
// devices from T threads, against a raw client that sends the same request
// on a fresh connection and reads the reply by its "Content-Length"; both
// call a peer that answers with the simulator's reply.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "call_peer.h"
#include "pairs.h"
#include "raw_client.h"
#include "sim/configuration/config_store.h"
#include "sim/server/mctp_server.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// The latencies of all threads joined one thread after another, hence neither sorted nor in order
// of time.
struct Run {
    double callsPerSecond = 0;
    std::vector<double> latenciesMs;
};

// Runs call(t) back to back on each of the threads until the time is up. The call returns false on
// failure and must bear being run from several threads at once.
template <typename Call>
Run Drive(int threads, double seconds, Call call) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto t0 = Clock::now();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Each thread appends to its own vector, and the outer vector is sized beforehand, so
            // no lock is needed; the results are merged after the joins.
            auto& mine = latencies[static_cast<std::size_t>(t)];
            while (!stop.load(std::memory_order_relaxed)) {
                const auto a = Clock::now();
                // A failed call is not recorded and ends its thread; the others go on, so failures
                // show as a lower rate.
                if (!call(t)) break;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& w : workers) w.join();
    // Taken after the joins, because calls under way at the stop are still recorded: 100 calls
    // that end after 2.05 s are divided by 2.05, not by 2.
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    Run r;
    for (auto& l : latencies) r.latenciesMs.insert(r.latenciesMs.end(), l.begin(), l.end());
    r.callsPerSecond = static_cast<double>(r.latenciesMs.size()) / took;
    return r;
}

// Sorts its own copy and picks one value without interpolating: of 200 values, p 0.99 takes index
// 198 and p 0.5 index 100. The minimum keeps p 1 within range; no values give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

void ConfigBench(int threads, double seconds, int pairs) {
    // The request and its answer from the simulator, then a peer that sends
    // that answer to every call, so that the callers, not the peer, set the pace.
    Bytes request, answer;
    std::string address;
    {
        // The simulator lives only in this block and is gone before anything is timed; request,
        // answer and address outlast it.
        sim::MctpServer server;
        sim::ConfigStore store;
        if (!server.Start(0)) return;
        store.Attach(server);
        DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "bench", "bench", 0);
        unsigned char record[40];
        ZU_SRDK_GUI_GetAttr(d, record);
        ZU_SRDK_Close_Device(d);
        // The raw side replays the bytes the library itself sent, so both sides make the same
        // call.
        request = server.Requests().back().Raw();
        Bytes body;
        const bool ok = RawRemoteCall(server.Address(), server.Port(), request, &body, &answer);
        address = server.Address();
        server.Stop();
        if (!ok) return;
    }
    CallPeer peer;
    if (!peer.Start(address, answer, 8)) return;
    std::vector<DeviceHandle> devices;
    // One handle for each thread: thread t uses devices[t] alone, so the calls do not share a
    // device.
    for (int t = 0; t < threads; ++t)
        devices.push_back(ZU_SRDK_Open_Device(address.c_str(), peer.Port(), "bench", "bench", 0));
    std::vector<double> libP50, libP99, rawP50, rawP99;
    // A Sample here carries just the rate, so the percentiles of each run are kept in the outer
    // vectors and summarised after Row has finished.
    auto library = [&] {
        Run r = Drive(threads, seconds, [&](int t) {
            unsigned char out[40];
            return ZU_SRDK_GUI_GetAttr(devices[static_cast<std::size_t>(t)], out) == 0;
        });
        libP50.push_back(Percentile(r.latenciesMs, 0.5));
        libP99.push_back(Percentile(r.latenciesMs, 0.99));
        return Sample{r.callsPerSecond, 0};
    };
    auto raw = [&] {
        Run r = Drive(threads, seconds, [&](int) {
            Bytes reply;
            return RawRemoteCall(address, peer.Port(), request, &reply);
        });
        rawP50.push_back(Percentile(r.latenciesMs, 0.5));
        rawP99.push_back(Percentile(r.latenciesMs, 0.99));
        return Sample{r.callsPerSecond, 0};
    };
    Row("remote calls, " + std::to_string(threads) + " thread(s) (calls/s)", "", pairs, true, library, raw);
    std::printf("%-34s   p50 %.3f / %.3f ms, p99 %.3f / %.3f ms (library / reference)\n", "", Summarise(libP50).median,
                Summarise(rawP50).median, Summarise(libP99).median, Summarise(rawP99).median);
    // The devices are closed while the peer can still answer them.
    for (DeviceHandle d : devices) ZU_SRDK_Close_Device(d);
    peer.Stop();
}

void CountCalls(bool library, int calls) {
    sim::MctpServer server;
    sim::ConfigStore store;
    if (!server.Start(0)) return;
    store.Attach(server);
    DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "bench", "bench", 0);
    unsigned char record[40];
    // Made in both modes, to capture the request that the raw client repeats; it comes on top of
    // the counted calls.
    ZU_SRDK_GUI_GetAttr(d, record);
    const Bytes request = server.Requests().back().Raw();
    // The request was copied above, so it stays valid when the simulator's records are dropped.
    server.ClearRequests();
    int failed = 0;
    for (int i = 0; i < calls; ++i) {
        Bytes reply;
        const bool ok = library ? ZU_SRDK_GUI_GetAttr(d, record) == 0
                                : RawRemoteCall(server.Address(), server.Port(), request, &reply);
        if (!ok) ++failed;
    }
    std::printf("%d calls, %d failed\n", calls, failed);
    ZU_SRDK_Close_Device(d);
    server.Stop();
}

}  // namespace bench
