// zudvr-bench: how fast live streams reach their callbacks and how many
// remote configuration calls a device makes per second, against the
// simulators on loopback.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "sim/config_store.h"
#include "sim/mctp_server.h"
#include "sim/recorder_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> g_bytes[CHANNEL_SLOTS];

// A length of zero or less is ignored: -1 cast to an unsigned 64-bit value would add almost 2^64
// to the count. The channel check keeps the index inside g_bytes.
void ZU_STDCALL CountBytes(DeviceHandle, int32_t channel, int32_t, unsigned char*, int32_t length, ZuUserWord) {
    if (length > 0 && channel >= 0 && channel < CHANNEL_SLOTS) g_bytes[channel] += static_cast<std::uint64_t>(length);
}

int Live(int channels, double seconds) {
    sim::RecorderSim recorder;
    recorder.AddUser("bench", "bench-password", 9);
    recorder.SetStreamRate(0, 65536);  // as fast as the connection takes it
    if (!recorder.Start()) return 1;
    int32_t type = 0, sub = 0, result = 0;
    DeviceHandle d = ZU_DVR_NET_Open_Device(recorder.Address().c_str(), recorder.Port(), "bench", "bench-password",
                                            &type, &sub, &result, 0);
    if (!d) {
        std::printf("open failed: 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }
    // The counters outlive a run and main calls Live twice, so without this the second run would
    // start with the bytes channel 0 counted in the first.
    for (auto& b : g_bytes) b = 0;
    for (int ch = 0; ch < channels; ++ch) {
        ZU_DVR_NET_SetRealDataCallBack(d, ch, 0, &CountBytes);
        ZuResult r = ZU_DVR_NET_StartRealAV(d, 0, ch, 0, 0, 0, 0, nullptr, nullptr);
        if (r != 0) std::printf("channel %d: start failed 0x%08X\n", ch, static_cast<unsigned>(r));
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The time is measured rather than taken from the argument, because sleep_for may sleep longer
    // than asked.
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t total = 0;
    // Read right after the clock and before the stops, so that bytes arriving while the streams
    // end stay out of the figure.
    for (int ch = 0; ch < channels; ++ch) total += g_bytes[ch].load();
    for (int ch = 0; ch < channels; ++ch) ZU_DVR_NET_StopRealAV(d, ch);
    ZU_DVR_NET_Close_Device(d);
    recorder.Stop();
    // 419,430,400 bytes in 2 s over 4 channels print as 200.0 MiB/s in all and 50.0 per channel.
    std::printf("live, %2d channel(s): %8.1f MiB/s in all, %7.1f MiB/s per channel\n", channels,
                static_cast<double>(total) / took / 1048576.0, static_cast<double>(total) / took / 1048576.0 / channels);
    return 0;
}

int Config(int calls) {
    sim::MctpServer server;
    sim::ConfigStore store;
    if (!server.Start(0)) return 1;
    store.Attach(server);
    DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "bench", "bench-password", 0);
    if (!d) return 1;
    // One buffer serves every call, so no allocation of it falls into the timed loop.
    std::vector<unsigned char> record(40);
    const auto start = Clock::now();
    int failed = 0;
    for (int i = 0; i < calls; ++i)
        if (ZU_SRDK_GUI_GetAttr(d, record.data()) != 0) ++failed;
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    ZU_SRDK_Close_Device(d);
    server.Stop();
    // Failed calls stay in the calls/s figure, which divides all calls by the time.
    std::printf("remote calls: %d in %.2f s, %.0f calls/s (%d failed)\n", calls, took, calls / took, failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    int rc = 0;
    // Results are OR-ed, so a failed run shows in the exit code without keeping the later ones
    // from running.
    rc |= Live(1, seconds);
    rc |= Live(CHANNEL_SLOTS, seconds);
    rc |= Config(2000);
    return rc;
}
