// Live delivery: bytes per second reaching the callbacks of D devices × C
// channels, against a raw select+recv loop per stream on the same peers.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "sim/recorder/recorder_sim.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Both sides run against these same simulators. requests is indexed by channel number and stays
// empty until LiveBench has made one Library run.
struct Peers {
    std::vector<std::unique_ptr<sim::RecorderSim>> sims;
    std::vector<Bytes> requests;  // the library's start request of each channel
};

struct Counter {
    std::atomic<std::uint64_t> bytes{0};
};

// context is the address of a Counter, as registered in Library. Lengths of zero or below are
// skipped; a negative one would wrap when added to the unsigned total.
void ZU_STDCALL Count(DeviceHandle, int32_t, int32_t, unsigned char*, int32_t length, ZuUserWord context) {
    if (length > 0) reinterpret_cast<Counter*>(context)->bytes.fetch_add(length, std::memory_order_relaxed);
}

// Takes the difference of two readings of total, so bytes delivered before the window don't count.
// For example, 52,428,800 bytes in 0.5 s give 100 MiB/s, and 2e9 bytes costing 4 CPU seconds give
// 2 s/GB in *cpu.
double Window(double seconds, const std::function<std::uint64_t()>& total, double* cpu) {
    const std::uint64_t before = total();
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Divides by the measured time because sleep_for may overrun the requested seconds.
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::uint64_t bytes = total() - before;
    *cpu = bytes ? (CpuSeconds() - cpu0) / (static_cast<double>(bytes) / 1e9) : 0;
    return static_cast<double>(bytes) / took / 1048576.0;
}

Sample Library(Peers& peers, int channels, double seconds) {
    std::vector<DeviceHandle> devices;
    std::vector<std::unique_ptr<Counter>> counters;
    for (auto& s : peers.sims) {
        int32_t type = 0, sub = 0, result = 0;
        DeviceHandle d = ZU_DVR_NET_Open_Device(s->Address().c_str(), s->Port(), "bench", "bench-password", &type,
                                                &sub, &result, 0);
        if (!d) continue;
        devices.push_back(d);
        for (int ch = 0; ch < channels; ++ch) {
            // Each Counter has its own allocation, so the address handed to the callback stays
            // valid when the vector grows.
            counters.push_back(std::make_unique<Counter>());
            // Registered before the start, so that the stream's first bytes already have a
            // counter.
            ZU_DVR_NET_SetRealDataCallBack(d, ch, reinterpret_cast<ZuUserWord>(counters.back().get()), &Count);
            ZU_DVR_NET_StartRealAV(d, 0, ch, 0, 0, 0, 0, nullptr, nullptr);
        }
    }
    Sample out;
    out.value = Window(seconds, [&] {
        std::uint64_t t = 0;
        for (auto& c : counters) t += c->bytes.load();
        return t;
    }, &out.cpuPerUnit);
    // Streams are stopped and devices closed while the counters still exist, since the callbacks
    // hold bare pointers to them.
    for (DeviceHandle d : devices) {
        for (int ch = 0; ch < channels; ++ch) ZU_DVR_NET_StopRealAV(d, ch);
        ZU_DVR_NET_Close_Device(d);
    }
    return out;
}

Sample Raw(Peers& peers, int channels, double seconds) {
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<RawStream>> streams;
    std::vector<std::thread> threads;
    for (auto& s : peers.sims)
        for (int ch = 0; ch < channels; ++ch) {
            streams.push_back(std::make_unique<RawStream>());
            // The thread receives references to the request and to stop, so both must outlive it;
            // the joins below ensure that.
            threads.emplace_back(&RawStream::Run, streams.back().get(), s->Address(), s->Port(),
                                 std::cref(peers.requests[ch]), std::cref(stop));
        }
    // Keeps connection set-up out of the measured window.
    for (auto& s : peers.sims) s->WaitForActiveStreams(channels, 5000);
    Sample out;
    out.value = Window(seconds, [&] {
        std::uint64_t t = 0;
        for (auto& r : streams) t += r->bytes.load();
        return t;
    }, &out.cpuPerUnit);
    stop = true;
    for (auto& t : threads) t.join();
    return out;
}

}  // namespace

// Needs at least one device, as the requests are read from the first simulator, and channels no
// greater than CHANNEL_SLOTS, the size of requests.
void LiveBench(int devices, int channels, double seconds, int pairs) {
    Peers peers;
    for (int i = 0; i < devices; ++i) {
        auto s = std::make_unique<sim::RecorderSim>();
        s->AddUser("bench", "bench-password", 9);
        s->SetStreamRate(0, 65536);  // as fast as the connection takes it
        if (!s->Start()) return;
        peers.sims.push_back(std::move(s));
    }
    // The library's own start requests, one per channel, for the raw side.
    Library(peers, CHANNEL_SLOTS, 0.05);
    peers.requests.resize(CHANNEL_SLOTS);
    for (const sim::Request& r : peers.sims[0]->Requests(3)) {
        // The word at byte 28 selects the channel by a single bit: a mask of 32 is 1 << 5, so that
        // request is stored for channel 5. If several match, the last one stays.
        const std::uint32_t mask = r.BE32(28);
        for (int ch = 0; ch < CHANNEL_SLOTS; ++ch)
            if (mask == (1u << ch)) peers.requests[ch] = r.raw;
    }
    const std::string what = "live " + std::to_string(devices) + " dev x " + std::to_string(channels) + " ch";
    Row(what + " (MiB/s, cpu s/GB)", "", pairs, true, [&] { return Library(peers, channels, seconds); },
        [&] { return Raw(peers, channels, seconds); });
    for (auto& s : peers.sims) s->Stop();
}

}  // namespace bench
