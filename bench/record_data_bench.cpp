// Record data by time (ZU_DVR_NET_GetRecordDataByTime) on C channels of one
// device at once, from a simulated recorder that sends as fast as the
// connection takes it.  Its pace is prescribed: reads of up to 131,072
// bytes, then pauses of 10 and 50 ms.  Bytes per second per channel as a
// share of that pace, and against a raw client that sends the library's own
// request and keeps the same pace.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "recordings_peer.h"

namespace bench {
namespace {

constexpr std::size_t kReadSize = 131072;
const std::vector<std::uint32_t> kPausesMs{10, 50};
constexpr double kPace = kReadSize * 1000.0 / 60;  // bytes per second

void ZU_STDCALL CountData(int32_t, unsigned char* data, int32_t count, ZuUserWord user) {
    if (data && count > 0) reinterpret_cast<BlockClock*>(user)->Block(static_cast<std::size_t>(count));
}

ZuSystemTime At(int hour, int minute, int second) {
    ZuSystemTime t{};
    t.wYear = kRecordYear;
    t.wMonth = kRecordMonth;
    t.wDay = kRecordDay;
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return t;
}

// The sum of the streams' rates, 0 when any got nothing.
double Total(const std::vector<std::unique_ptr<BlockClock>>& clocks) {
    double total = 0;
    for (const auto& c : clocks) {
        if (c->BytesPerSecond() <= 0) return 0;
        total += c->BytesPerSecond();
    }
    return total;
}

}  // namespace

void RecordDataBench(int channels, double seconds, int pairs) {
    RecordingsPeer peer;
    // A whole day on every channel, more than a window ever takes.
    for (int ch = 0; ch < channels; ++ch) {
        char name[48];
        std::snprintf(name, sizeof name, "ch%02d_%04d%02d%02d_000000-235959.264", ch, kRecordYear, kRecordMonth,
                      kRecordDay);
        peer.Recordings().Catalogue().Add(DayFile(name, ch, 0, 86399, 0xFFFFFFFFu));
    }
    if (!peer.Start()) return;
    const ZuSystemTime from = At(0, 0, 0), to = At(23, 59, 59);
    auto library = [&](double window) {
        std::vector<std::unique_ptr<BlockClock>> clocks;
        bool started = true;
        for (int ch = 0; ch < channels && started; ++ch) {
            clocks.push_back(std::make_unique<BlockClock>());
            started = ZU_DVR_NET_SetRecordDataCallBack(peer.Device(), ch, &CountData,
                                                       reinterpret_cast<ZuUserWord>(clocks.back().get())) == 0 &&
                      ZU_DVR_NET_GetRecordDataByTime(peer.Device(), ch, from, to) == 0;
        }
        if (started) std::this_thread::sleep_for(std::chrono::duration<double>(window));
        for (int ch = 0; ch < channels; ++ch) ZU_DVR_NET_StopRecordData(peer.Device(), ch);
        return started ? Total(clocks) / channels : 0;
    };
    const std::string what = "record data x " + std::to_string(channels) + " ch";
    // Long enough for two blocks: the library's requests for the raw side.
    if (library(0.2) <= 0) {
        std::printf("%s: the library's stream failed\n", what.c_str());
        return;
    }
    const std::vector<Bytes> requests = peer.Requests(33);
    peer.ForgetRequests();
    if (requests.size() != static_cast<std::size_t>(channels)) return;
    auto raw = [&] {
        std::vector<std::unique_ptr<BlockClock>> clocks;
        std::atomic<bool> stop{false}, failed{false};
        std::vector<std::thread> threads;
        for (const Bytes& request : requests) {
            clocks.push_back(std::make_unique<BlockClock>());
            threads.emplace_back(RawTransfer, peer.Address(), peer.Port(), std::cref(request), kReadSize,
                                 std::cref(kPausesMs), std::cref(stop), clocks.back().get(), &failed);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        stop = true;
        for (auto& t : threads) t.join();
        return failed ? 0 : Total(clocks) / channels;
    };
    std::vector<double> libraryPace, rawPace;
    Row(what + " (KiB/s per ch)", "", pairs, true,
        [&] {
            const double rate = library(seconds);
            libraryPace.push_back(rate / kPace);
            return Sample{rate / 1024, 0};
        },
        [&] {
            const double rate = raw();
            rawPace.push_back(rate / kPace);
            return Sample{rate / 1024, 0};
        });
    PrintPaceShare(kPace, libraryPace, rawPace);
}

}  // namespace bench
