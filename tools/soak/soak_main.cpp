// zudvr-soak: a long run of many devices against simulated recorders that
// drop streams and restart, in two processes so that the client's memory,
// threads and descriptors are its own (scripts/soak.sh starts both).
//
//   zudvr-soak recorders --devices N --seconds S [--rate B] [--seed X]
//       N recorders on 127.88.0.1.. (media port 5000, remote calls 8000):
//       streams cut after random lengths, remote calls refused now and then,
//       a random recorder stopped and started again every few seconds.
//   zudvr-soak client --devices N --seconds S
//       opens every recorder through the public interface, streams all 17
//       channels of each, checks every delivered byte, restarts lost
//       channels, makes remote calls, takes its turn through every other
//       family (search, download, record data, snapshot, device commands,
//       configuration block, talk, firmware upgrade, LAN alarms and search;
//       soak_families.h) and closes and opens each device now and then;
//       prints its figures and fails on a wrong byte, on memory that grows,
//       or on threads or descriptors left at the end.
//   The recorders also announce alarms to this host, a few malformed ones
//   among them, and answer the client's searches (soak_lan.h).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/configuration/config_store.h"
#include "sim/lan/alarm_sender.h"
#include "sim/lan/lan_constants.h"
#include "sim/lan/lan_responder.h"
#include "sim/server/mctp_server.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"
#include "soak_families.h"
#include "soak_lan.h"

namespace {

constexpr std::uint16_t kMediaPort = 5000;
constexpr std::uint16_t kMctpPort = 8000;
constexpr const char kUser[] = "admin";
constexpr const char kPassword[] = "soak-pass";
constexpr std::size_t kGuiRecord = 40;
constexpr std::size_t kSnapshotBytes = 8000;

std::string AddressOf(int device) { return "127.88.0." + std::to_string(device + 1); }

struct Options {
    std::string mode;
    int devices = 8;
    long seconds = 600;
    std::uint32_t rate = 64 * 1024;
    unsigned seed = 1;
};

bool Parse(int argc, char** argv, Options* o) {
    if (argc < 2) return false;
    o->mode = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const long v = std::strtol(argv[i + 1], nullptr, 10);
        if (a == "--devices") o->devices = static_cast<int>(v);
        else if (a == "--seconds") o->seconds = v;
        else if (a == "--rate") o->rate = static_cast<std::uint32_t>(v);
        else if (a == "--seed") o->seed = static_cast<unsigned>(v);
        else return false;
    }
    return (o->mode == "recorders" || o->mode == "client") && o->devices > 0 && o->devices < 250 && o->seconds > 0;
}

bool Elapsed(std::uint32_t start, long seconds) { return plat::TickMs() - start >= static_cast<std::uint32_t>(seconds) * 1000u; }

// ---- the recorders ----------------------------------------------------------

struct Recorder {
    sim::RecorderSim media;
    sim::RecordingService recordings;
    sim::ConfigStore store;
    sim::MctpServer mctp;
    bool Start(int i) { return media.Start(AddressOf(i), kMediaPort) && mctp.Start(AddressOf(i), kMctpPort); }
    void Stop() {
        media.Stop();
        mctp.Stop();
    }
};

int RunRecorders(const Options& o) {
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (int i = 0; i < o.devices; ++i) {
        auto r = std::make_unique<Recorder>();
        r->media.AddUser(kUser, kPassword, 9);
        r->media.SetStreamRate(o.rate, 4096);
        r->recordings.Attach(r->media);
        r->media.Commands().SetSnapshotSize(kSnapshotBytes);  // pictures of a known pattern
        r->store.Attach(r->mctp);
        if (!r->Start(i)) {
            std::fprintf(stderr, "recorder %d cannot listen on %s\n", i, AddressOf(i).c_str());
            return 1;
        }
        recorders.push_back(std::move(r));
    }
    sim::AlarmSender alarms;
    sim::LanResponder responder;
    responder.SetAnswer(soak::SearchAnswer());
    if (!alarms.Valid() || !responder.Start(sim::kProbePort)) {
        std::fprintf(stderr, "recorders: the LAN side cannot start\n");
        return 1;
    }
    std::printf("recorders: %d up\n", o.devices);
    std::fflush(stdout);
    std::mt19937 rng(o.seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    long drops = 0, refusals = 0, restarts = 0;
    std::uint32_t alarmsSent = 0, malformedSent = 0;
    const std::uint32_t start = plat::TickMs();
    std::uint32_t nextRestart = start + 8000;
    while (!Elapsed(start, o.seconds)) {
        plat::SleepMs(250);
        // An alarm to this host or through the group, and now and then one
        // the listener must drop.
        const sim::Datagram alarm = soak::AlarmDatagram(alarmsSent++);
        if (rng() % 2) alarms.ToGroup(alarm); else alarms.ToHost("127.0.0.1", alarm);
        if (rng() % 3 == 0) alarms.ToHost("127.0.0.1", soak::MalformedDatagram(malformedSent++));
        // A channel's next streams end after a random length, or run on.
        Recorder& r = *recorders[static_cast<std::size_t>(pick(o.devices))];
        sim::StreamScript script;
        if (rng() % 2) {
            script.dropAfter = 64 * 1024 + rng() % (4u << 20);
            ++drops;
        }
        r.media.ScriptStream(pick(CHANNEL_SLOTS), script);
        if (rng() % 8 == 0) {
            recorders[static_cast<std::size_t>(pick(o.devices))]->mctp.Enqueue(sim::MctpReply::CloseAtOnce());
            ++refusals;
        }
        if (plat::TickMs() - nextRestart < 0x80000000u) {
            const int i = pick(o.devices);
            recorders[static_cast<std::size_t>(i)]->Stop();
            plat::SleepMs(200 + rng() % 1300);
            if (!recorders[static_cast<std::size_t>(i)]->Start(i)) std::fprintf(stderr, "recorder %d did not restart\n", i);
            ++restarts;
            nextRestart = plat::TickMs() + 5000 + rng() % 10000;
        }
    }
    for (auto& r : recorders) r->Stop();
    std::printf("recorders: %ld drop scripts, %ld refused calls, %ld restarts; %u alarms and %u malformed datagrams sent, %zu searches answered\n",
                drops, refusals, restarts, alarmsSent, malformedSent, responder.Probes().size());
    return 0;
}

// ---- the client ---------------------------------------------------------------

// One channel's stream checked against the simulator's pattern.
struct Channel {
    int number = 0;
    std::atomic<std::uint64_t> position{0};
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> wrong{0};
    std::atomic<bool> lost{false};
    bool running = false;
    std::uint32_t retryAt = 0;  // after a failed start

    static void ZU_STDCALL Callback(DeviceHandle, int32_t channel, int32_t kind, unsigned char* data, int32_t length,
                                    ZuUserWord context) {
        auto* self = reinterpret_cast<Channel*>(context);
        if (channel != self->number || kind != DATA_KIND_STREAM) ++self->wrong;
        if (length == STREAM_LOST) {
            self->lost.store(true);
            return;
        }
        if (length <= 0 || length > RECV_BUFFER_SIZE || !data) {
            ++self->wrong;
            return;
        }
        const std::uint64_t at = self->position.load();
        for (int32_t i = 0; i < length; ++i)
            if (data[i] != sim::RecorderSim::PatternByte(self->number, at + static_cast<std::uint64_t>(i)))
                ++self->mismatches;
        self->position.store(at + static_cast<std::uint64_t>(length));
        self->bytes += static_cast<std::uint64_t>(length);
    }
};

struct Counters {
    std::atomic<long> opens{0}, openFailures{0}, closes{0}, starts{0}, startFailures{0}, losses{0};
    std::atomic<long> callsOk{0}, callsFailed{0}, callMismatches{0};
    soak::FamilyCounts families[soak::kFamilies];
};

class DeviceLoop {
public:
    DeviceLoop(int index, Counters& counters) : index_(index), counters_(counters) {
        for (int c = 0; c < CHANNEL_SLOTS; ++c) channels_[c].number = c;
    }

    void Run(long seconds) {
        std::mt19937 rng(static_cast<unsigned>(index_) * 7919u + 1);
        const std::uint32_t start = plat::TickMs();
        std::uint32_t reopenAt = start + 20000 + rng() % 30000;
        std::uint32_t nextCall = start, nextTurn = start;
        std::uint32_t sequence = 0;
        unsigned turn = static_cast<unsigned>(index_);
        while (!Elapsed(start, seconds)) {
            if (!device_ && !Open()) {
                plat::SleepMs(300);
                continue;
            }
            for (Channel& ch : channels_) Tend(ch);
            if (plat::TickMs() - nextCall < 0x80000000u) {
                RemoteCall(++sequence);
                nextCall = plat::TickMs() + 100;
            }
            if (plat::TickMs() - nextTurn < 0x80000000u) {
                soak::RunFamilyTurn(device_, turn++, counters_.families, upgrades_);
                nextTurn = plat::TickMs() + 250;
            }
            if (plat::TickMs() - reopenAt < 0x80000000u) {
                Close();
                reopenAt = plat::TickMs() + 20000 + rng() % 30000;
            }
            plat::SleepMs(20);
        }
        Close();
    }

    const Channel* Channels() const { return channels_; }

private:
    bool Open() {
        std::int32_t type = 0, subType = 0, result = 0;
        device_ = ZU_DVR_NET_Open_Device(AddressOf(index_).c_str(), kMediaPort, kUser, kPassword, &type, &subType,
                                         &result, 0);
        if (!device_) {
            ++counters_.openFailures;
            return false;
        }
        ++counters_.opens;
        for (Channel& ch : channels_) {
            ZU_DVR_NET_SetRealDataCallBack(device_, ch.number, reinterpret_cast<ZuUserWord>(&ch), &Channel::Callback);
            ch.retryAt = plat::TickMs();
        }
        return true;
    }

    void Close() {
        if (!device_) return;
        for (Channel& ch : channels_) Stop(ch);
        ZU_DVR_NET_Close_Device(device_);
        device_ = nullptr;
        ++counters_.closes;
    }

    void Stop(Channel& ch) {
        if (!ch.running) return;
        ZU_DVR_NET_StopRealAV(device_, ch.number);
        ch.running = false;
        ch.lost.store(false);
        ch.position.store(0);  // every start begins the pattern again
    }

    // A lost channel is stopped and started again; a failed start is tried
    // again on a later turn.
    void Tend(Channel& ch) {
        if (ch.running && ch.lost.load()) {
            ++counters_.losses;
            Stop(ch);
        }
        if (ch.running || plat::TickMs() - ch.retryAt >= 0x80000000u) return;
        if (ZU_DVR_NET_StartRealAV(device_, 0, ch.number, 0, 0, 0, 0, nullptr, nullptr) == 0) {
            ch.running = true;
            ++counters_.starts;
        } else {
            ++counters_.startFailures;
            ch.retryAt = plat::TickMs() + 250;
        }
    }

    void RemoteCall(std::uint32_t sequence) {
        unsigned char record[kGuiRecord], back[kGuiRecord] = {};
        for (std::size_t i = 0; i < kGuiRecord; ++i) record[i] = static_cast<unsigned char>(sequence * 31 + i);
        if (ZU_SRDK_GUI_SetAttr(device_, record) != 0 || ZU_SRDK_GUI_GetAttr(device_, back) != 0) {
            ++counters_.callsFailed;
            return;
        }
        ++counters_.callsOk;
        if (std::memcmp(record, back, kGuiRecord) != 0) ++counters_.callMismatches;
    }

    int index_;
    Counters& counters_;
    DeviceHandle device_ = nullptr;
    Channel channels_[CHANNEL_SLOTS];
    soak::UpgradeWindow upgrades_;  // outlives every close of the device
};

// This process's resident memory (KiB), threads and open descriptors, where
// the system shows them (0 where it does not).
struct Usage {
    long rssKiB = 0, threads = 0, descriptors = 0;
};
Usage Measure() {
    Usage u;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) u.rssKiB = std::strtol(line.c_str() + 6, nullptr, 10);
        if (line.rfind("Threads:", 0) == 0) u.threads = std::strtol(line.c_str() + 8, nullptr, 10);
    }
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++u.descriptors;
    return u;
}

int RunClient(const Options& o) {
    // The LAN listeners and the library's message delivery run until the
    // library goes: started before the baseline, so that they are in it.
    if (!soak::StartLanListeners(10000)) {
        std::printf("soak: FAILED, the LAN listeners got no alarm or search answer\n");
        return 1;
    }
    const Usage baseline = Measure();
    Counters counters;
    std::vector<std::unique_ptr<DeviceLoop>> loops;
    std::vector<std::thread> threads;
    for (int i = 0; i < o.devices; ++i) loops.push_back(std::make_unique<DeviceLoop>(i, counters));
    for (auto& l : loops) threads.emplace_back([&l, &o] { l->Run(o.seconds); });

    // Samples every 5 s.  Memory comes and goes with the streams and the
    // workers, so peaks are compared: the highest of the second quarter
    // (everything warmed up) with the highest of the second half.
    std::vector<Usage> samples;
    const std::uint32_t start = plat::TickMs();
    while (!Elapsed(start, o.seconds)) {
        plat::SleepMs(5000);
        samples.push_back(Measure());
    }
    for (auto& t : threads) t.join();
    soak::CleanUp();
    plat::SleepMs(500);  // receive threads joined by the closes; let the last sockets go
    const Usage end = Measure();

    std::uint64_t bytes = 0, mismatches = 0, wrong = 0;
    for (auto& l : loops)
        for (int c = 0; c < CHANNEL_SLOTS; ++c) {
            bytes += l->Channels()[c].bytes.load();
            mismatches += l->Channels()[c].mismatches.load();
            wrong += l->Channels()[c].wrong.load();
        }
    const std::size_t warm = samples.size() / 4, half = samples.size() / 2;
    long warmRss = 0, maxLater = 0, peakThreads = 0, peakFds = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i >= warm && i < half) warmRss = std::max(warmRss, samples[i].rssKiB);
        if (i >= half) maxLater = std::max(maxLater, samples[i].rssKiB);
        peakThreads = std::max(peakThreads, samples[i].threads);
        peakFds = std::max(peakFds, samples[i].descriptors);
    }
    const long growth = maxLater - warmRss;

    std::printf("client: %d devices x %d channels for %ld s\n", o.devices, CHANNEL_SLOTS, o.seconds);
    std::printf("  delivered %llu bytes (%.1f MiB/s), all checked: %llu wrong bytes, %llu wrong arguments\n",
                static_cast<unsigned long long>(bytes), bytes / 1048576.0 / static_cast<double>(o.seconds),
                static_cast<unsigned long long>(mismatches), static_cast<unsigned long long>(wrong));
    std::printf("  opens %ld (failed %ld), closes %ld; starts %ld (failed %ld), streams lost %ld\n",
                counters.opens.load(), counters.openFailures.load(), counters.closes.load(), counters.starts.load(),
                counters.startFailures.load(), counters.losses.load());
    std::printf("  remote calls: %ld set+get pairs right, %ld failed, %ld read back wrong\n", counters.callsOk.load(),
                counters.callsFailed.load(), counters.callMismatches.load());
    long familyWrong = 0;
    for (int f = 0; f < soak::kFamilies; ++f) {
        const soak::FamilyCounts& c = counters.families[f];
        std::printf("  %s: %ld right, %ld failed, %ld wrong\n", soak::FamilyName(f), c.ok.load(), c.failed.load(),
                    c.wrong.load());
        familyWrong += c.wrong.load();
    }
    std::uint64_t familyBytes = 0;
    for (const soak::FamilyCounts& c : counters.families) familyBytes += c.bytes.load();
    std::printf("  recordings and snapshots: %llu bytes checked\n", static_cast<unsigned long long>(familyBytes));
    const soak::LanWatch& lan = soak::LanWatch::The();
    std::printf("  LAN: %ld alarms and %ld search answers delivered and checked, %ld delivered wrong\n",
                lan.alarms.load(), lan.answers.load(), lan.wrong.load());
    std::printf("  RSS: at most %ld KiB in the second quarter, at most %ld KiB in the second half (%+ld KiB), %ld KiB at the end\n",
                warmRss, maxLater, growth, end.rssKiB);
    std::printf("  threads: %ld before, at most %ld, %ld after; descriptors: %ld before, at most %ld, %ld after\n",
                baseline.threads, peakThreads, end.threads, baseline.descriptors, peakFds, end.descriptors);

    bool ok = mismatches == 0 && wrong == 0 && counters.callMismatches.load() == 0 && familyWrong == 0 && bytes > 0 &&
              lan.wrong.load() == 0;
    ok = ok && end.threads <= baseline.threads && end.descriptors <= baseline.descriptors;
    // Flat: the later peak no more than 4 MiB and 10 % above the warmed-up one.
    ok = ok && growth <= 4096 + warmRss / 10;
    std::printf("soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: zudvr-soak recorders|client [--devices N] [--seconds S] [--rate BYTES_PER_SECOND] "
                     "[--seed X]\n");
        return 2;
    }
    return o.mode == "recorders" ? RunRecorders(o) : RunClient(o);
}
