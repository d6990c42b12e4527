// Open latency against the two raw exchanges an open needs (identification
// and password check), and a stream's start and stop against a raw start.
#include <chrono>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "sim/recorder/recorder_sim.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double TimedMs(int times, F f) {
    const auto t0 = Clock::now();
    for (int i = 0; i < times; ++i)
        if (!f()) return 0;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / times;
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

}  // namespace

void OpenBench(int pairs) {
    sim::RecorderSim s;
    s.AddUser("bench", "bench-password", 9);
    s.SetStreamRate(1000000, 4096);
    if (!s.Start()) return;
    int32_t type = 0, sub = 0, result = 0;
    DeviceHandle d = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), "bench", "bench-password", &type, &sub,
                                            &result, 0);
    if (!d) return;
    ZU_DVR_NET_StartRealAV(d, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    ZU_DVR_NET_StopRealAV(d, 0);
    const Bytes identify = s.Requests(10).back().raw, password = s.Requests(25).back().raw,
                start = s.Requests(3).back().raw;
    const int times = 50;
    Row("open + close (ms)", "", pairs, false,
        [&] {
            return Sample{TimedMs(times, [&] {
                int32_t t = 0, u = 0, r = 0;
                DeviceHandle h = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), "bench", "bench-password", &t,
                                                        &u, &r, 0);
                return h && ZU_DVR_NET_Close_Device(h) == 0;
            }), 0};
        },
        [&] { return Sample{TimedMs(times, [&] { return RawExchange(s, identify, true) && RawExchange(s, password, false); }), 0}; });
    Row("stream start + stop (ms)", "", pairs, false,
        [&] {
            return Sample{TimedMs(times, [&] {
                return ZU_DVR_NET_StartRealAV(d, 0, 0, 0, 0, 0, 0, nullptr, nullptr) == 0 &&
                       ZU_DVR_NET_StopRealAV(d, 0) == 0;
            }), 0};
        },
        [&] {
            return Sample{TimedMs(times, [&] {
                RawSocket c = RawConnect(s.Address(), s.Port());
                unsigned char head[16];
                const bool ok = c != kNoRawSocket && RawSendAll(c, start.data(), start.size()) &&
                                RawRecvExact(c, head, sizeof head);
                if (c != kNoRawSocket) RawClose(c);
                return ok;
            }), 0};
        });
    ZU_DVR_NET_Close_Device(d);
    s.Stop();
}

}  // namespace bench
