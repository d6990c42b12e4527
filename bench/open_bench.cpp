// Open latency against the two raw exchanges an open needs (identification
// and password check), and a stream's start and stop against a raw start.
// Each run times every operation on its own and gives their median, so that
// a row is the p50 of an operation, library and raw alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "sim/recorder/recorder_sim.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// The median of times operations, in ms; 0 when one failed.
template <typename F>
double MedianMs(int times, F f) {
    std::vector<double> each;
    each.reserve(static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        const auto t0 = Clock::now();
        if (!f()) return 0;
        each.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return Summarise(each).median;
}

// Request out, then the answer: a fixed 500-byte block (identification) or
// a response head and its packSize.
bool RawExchange(const sim::RecorderSim& s, const Bytes& request, bool fixedBlock) {
    RawSocket c = RawConnect(s.Address(), s.Port());
    if (c == kNoRawSocket) return false;
    unsigned char answer[500];
    bool ok = RawSendAll(c, request.data(), request.size());
    if (ok && fixedBlock) {
        ok = RawRecvExact(c, answer, sizeof answer);
    } else if (ok && (ok = RawRecvExact(c, answer, 8))) {
        const std::uint32_t size = answer[0] | answer[1] << 8 | answer[2] << 16 | static_cast<std::uint32_t>(answer[3]) << 24;
        if (size > 8 && size <= sizeof answer) ok = RawRecvExact(c, answer + 8, size - 8);
    }
    RawClose(c);
    return ok;
}

bool RawStart(const sim::RecorderSim& s, const Bytes& start) {
    RawSocket c = RawConnect(s.Address(), s.Port());
    unsigned char head[16];
    const bool ok = c != kNoRawSocket && RawSendAll(c, start.data(), start.size()) && RawRecvExact(c, head, sizeof head);
    if (c != kNoRawSocket) RawClose(c);
    return ok;
}

// A recorder with the bench's user, and the request bytes of the library's
// identification, password check and stream start.
struct OpenSetup {
    sim::RecorderSim s;
    DeviceHandle device = nullptr;
    Bytes identify, password, start;

    bool Ready() {
        s.AddUser("bench", "bench-password", 9);
        s.SetStreamRate(1000000, 4096);
        if (!s.Start()) return false;
        int32_t type = 0, sub = 0, result = 0;
        device = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), "bench", "bench-password", &type, &sub,
                                        &result, 0);
        if (!device) return false;
        ZU_DVR_NET_StartRealAV(device, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        ZU_DVR_NET_StopRealAV(device, 0);
        identify = s.Requests(10).back().raw;
        password = s.Requests(25).back().raw;
        start = s.Requests(3).back().raw;
        return true;
    }
    bool Open() {
        int32_t t = 0, u = 0, r = 0;
        DeviceHandle h = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), "bench", "bench-password", &t, &u, &r, 0);
        return h && ZU_DVR_NET_Close_Device(h) == 0;
    }
    bool RawOpen() { return RawExchange(s, identify, true) && RawExchange(s, password, false); }
    bool Start() {
        return ZU_DVR_NET_StartRealAV(device, 0, 0, 0, 0, 0, 0, nullptr, nullptr) == 0 &&
               ZU_DVR_NET_StopRealAV(device, 0) == 0;
    }
    ~OpenSetup() {
        if (device) ZU_DVR_NET_Close_Device(device);
        s.Stop();
    }
};

}  // namespace

void OpenBench(int pairs) {
    OpenSetup o;
    if (!o.Ready()) return;
    const int times = 101;
    Row("open + close, p50 (ms)", "", pairs, false, [&] { return Sample{MedianMs(times, [&] { return o.Open(); }), 0}; },
        [&] { return Sample{MedianMs(times, [&] { return o.RawOpen(); }), 0}; });
    Row("stream start + stop, p50 (ms)", "", pairs, false,
        [&] { return Sample{MedianMs(times, [&] { return o.Start(); }), 0}; },
        [&] { return Sample{MedianMs(times, [&] { return RawStart(o.s, o.start); }), 0}; });
}

void CountOpens(bool start, bool library, int times) {
    OpenSetup o;
    if (!o.Ready()) return;
    o.s.KeepRequests(false);
    int failed = 0;
    for (int i = 0; i < times; ++i)
        if (!(start ? library ? o.Start() : RawStart(o.s, o.start) : library ? o.Open() : o.RawOpen())) ++failed;
    std::printf("%d %s, %d failed\n", times, start ? "starts" : "opens", failed);
}

}  // namespace bench
