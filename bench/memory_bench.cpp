// Memory and threads: resident memory per open idle device and per
// streaming channel, threads per streaming channel, and the most concurrent
// live streams one process holds with every byte delivered in order.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "sim/recorder/recorder_sim.h"

namespace bench {
namespace {

// From the process status where the system has one (Linux); -1 elsewhere.
// (Under Wine the Wine server opens the file, and it describes the server.)
long StatusValue(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, 16, "Name:\twineserver") == 0) return -1;
        if (line.compare(0, k.size(), k) == 0) return std::stol(line.substr(k.size()));
    }
    return -1;
}

struct Checked {
    int channel = 0;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> wrong{0};
    std::atomic<bool> lost{false};
};

void ZU_STDCALL Check(DeviceHandle, int32_t, int32_t, unsigned char* data, int32_t length, ZuUserWord context) {
    auto* c = reinterpret_cast<Checked*>(context);
    if (length == STREAM_LOST) c->lost = true;
    if (length <= 0) return;
    std::uint64_t at = c->bytes.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < length; ++i)
        if (data[i] != sim::RecorderSim::PatternByte(c->channel, at + static_cast<std::uint64_t>(i))) ++c->wrong;
    c->bytes.store(at + static_cast<std::uint64_t>(length), std::memory_order_relaxed);
}

struct Fleet {
    std::vector<Peer> external;  // recorders the devices take in turn, or a simulator of its own each
    std::vector<std::unique_ptr<sim::RecorderSim>> sims;
    std::vector<DeviceHandle> devices;
    std::vector<std::unique_ptr<Checked>> streams;

    bool AddDevice(std::uint32_t rate) {
        Peer peer;
        if (!external.empty()) {
            peer = external[devices.size() % external.size()];
        } else {
            auto s = std::make_unique<sim::RecorderSim>();
            s->AddUser("bench", "bench-password", 9);
            s->SetStreamRate(rate, 4096);
            if (!s->Start()) return false;
            peer = Peer{s->Address(), s->Port(), "bench", "bench-password"};
            sims.push_back(std::move(s));
        }
        int32_t t = 0, u = 0, r = 0;
        DeviceHandle d = ZU_DVR_NET_Open_Device(peer.address.c_str(), peer.port, peer.user.c_str(),
                                                peer.password.c_str(), &t, &u, &r, 0);
        if (!d) return false;
        devices.push_back(d);
        return true;
    }
    // The start's result; a stream that did not start is not counted.
    ZuResult Stream(std::size_t device, int channel) {
        streams.push_back(std::make_unique<Checked>());
        streams.back()->channel = channel;
        ZU_DVR_NET_SetRealDataCallBack(devices[device], channel, reinterpret_cast<ZuUserWord>(streams.back().get()),
                                       &Check);
        const ZuResult r = ZU_DVR_NET_StartRealAV(devices[device], 0, channel, 0, 0, 0, 0, nullptr, nullptr);
        if (r != 0) {
            ZU_DVR_NET_SetRealDataCallBack(devices[device], channel, 0, nullptr);
            streams.pop_back();
        }
        return r;
    }
    ~Fleet() {
        for (DeviceHandle d : devices) ZU_DVR_NET_Close_Device(d);
        for (auto& s : sims) s->Stop();
    }
};

}  // namespace

void MemoryBench() {
    const long rss0 = StatusValue("VmRSS"), threads0 = StatusValue("Threads");
    if (rss0 < 0) {
        std::printf("memory: no process status on this system\n");
        return;
    }
    Fleet fleet;
    const int idle = 20;
    for (int i = 0; i < idle; ++i)
        if (!fleet.AddDevice(64 * 1024)) return;
    // The streams' device unpaced, so that receives fill whole buffers: the
    // figure is taken once every channel has had 4 MiB (or after 10 s).
    if (!fleet.AddDevice(0)) return;
    const long rss1 = StatusValue("VmRSS"), threads1 = StatusValue("Threads");
    for (int ch = 0; ch < CHANNEL_SLOTS; ++ch) fleet.Stream(idle, ch);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto flowed = [&] {
        for (auto& st : fleet.streams)
            if (st->bytes.load() < (4u << 20)) return false;
        return true;
    };
    while (!flowed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long rss2 = StatusValue("VmRSS"), threads2 = StatusValue("Threads");
    // The simulator runs in this process: its own threads (one per
    // connection) are counted once per device and once per stream.
    std::printf("memory: %.1f KiB resident per open idle device (%ld threads for %d devices and their simulators)\n",
                static_cast<double>(rss1 - rss0) / (idle + 1), threads1 - threads0, idle + 1);
    std::printf("memory: %.1f KiB resident per streaming channel after %s MiB each, %.1f threads per channel "
                "(library and simulator)\n",
                static_cast<double>(rss2 - rss1) / CHANNEL_SLOTS, flowed() ? "4" : "less than 4",
                static_cast<double>(threads2 - threads1) / CHANNEL_SLOTS);
}

void ScaleBench(int maxStreams, double seconds, const std::vector<Peer>& peers) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Fleet fleet;
    fleet.external = peers;
    // Everything the count needs is had before the first start: at the
    // ceiling the address space has no room left for a vector to grow.
    fleet.streams.reserve(static_cast<std::size_t>(maxStreams));
    fleet.devices.reserve(static_cast<std::size_t>(maxStreams / CHANNEL_SLOTS + 1));
    std::vector<std::uint64_t> early;
    early.reserve(static_cast<std::size_t>(maxStreams));
    int started = 0;
    // Per hundred streams: each start's time, and the hundred's wall time
    // with the opens of its devices.
    std::vector<double> starts;
    starts.reserve(100);
    Clock::time_point hundredBegan = Clock::now();
    auto reportHundred = [&] {
        const int first = started - static_cast<int>(starts.size()) + 1;
        const double wall = ms(Clock::now() - hundredBegan);
        const Stats t = Summarise(starts);
        std::printf("scale: streams %d-%d: start p50 %.2f ms (%.2f-%.1f), %.0f starts/s\n", first, started, t.median,
                    t.min, t.max, wall > 0 ? 1000.0 * static_cast<double>(starts.size()) / wall : 0.0);
        std::fflush(stdout);
        starts.clear();
        hundredBegan = Clock::now();
    };
    for (std::size_t dev = 0; started < maxStreams; ++dev) {
        if (!fleet.AddDevice(16 * 1024)) {
            std::printf("scale: device %zu did not open\n", dev + 1);
            break;
        }
        int ch = 0;
        for (; ch < CHANNEL_SLOTS && started < maxStreams; ++ch) {
            const Clock::time_point t0 = Clock::now();
            const ZuResult r = fleet.Stream(dev, ch);
            if (r != 0) {
                std::printf("scale: stream %d did not start: result 0x%08X\n", started + 1, static_cast<unsigned>(r));
                break;
            }
            starts.push_back(ms(Clock::now() - t0));
            if (++started % 100 == 0) reportHundred();
        }
        if (ch < CHANNEL_SLOTS && started < maxStreams) break;
    }
    if (!starts.empty()) reportHundred();
    std::printf("scale: holding %d streams for %.1f s\n", started, seconds);
    std::fflush(stdout);
    // Every stream's count, taken twice: each must have grown in between.
    for (auto& s : fleet.streams) early.push_back(s->bytes.load());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::uint64_t bytes = 0, wrong = 0;
    int stalled = 0, lost = 0;
    for (std::size_t i = 0; i < fleet.streams.size(); ++i) {
        const Checked& s = *fleet.streams[i];
        bytes += s.bytes.load();
        wrong += s.wrong.load();
        if (s.bytes.load() == early[i]) ++stalled;
        if (s.lost.load()) ++lost;
    }
    std::printf("scale: %d concurrent live streams (cap %d) on %zu devices; %llu bytes, %llu out of order, "
                "%d stalled, %d lost\n",
                started, maxStreams, fleet.devices.size(), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(wrong), stalled, lost);
    std::fflush(stdout);
}

}  // namespace bench
