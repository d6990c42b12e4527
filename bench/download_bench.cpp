// File downloads, sent as fast as the connection takes them; both sides
// send the library's own download request.
//   The device download (ZU_DVR_NET_VodDownloadClipVMS), one per device on
//   D devices at once, against a raw select+recv loop into a 102,400-byte
//   buffer per download: it has no pacing, so bytes per second compare.
//   Both take it from a peer that is never the limit (download_peer.h).
//   T download tasks at once (ZU_DVR_NET_BeginDownloadTask), whose pace is
//   prescribed (reads of up to 10,240 bytes, a 10 ms pause after each):
//   bytes per second per task as a share of that pace, and against a raw
//   client keeping the same pace, from the simulated recorder.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "download_peer.h"
#include "recordings_peer.h"

namespace bench {
namespace {

constexpr char kFileName[] = "ch00_20261224_000000-235959.264";
constexpr std::uint32_t kFileSize = 0x7FFFFFFF;  // the largest the download words carry; never done in a window
constexpr std::size_t kTaskReadSize = 10240;
constexpr std::uint32_t kTaskPauseMs = 10;
constexpr double kTaskPace = kTaskReadSize * 1000.0 / kTaskPauseMs;  // bytes per second

void ZU_STDCALL CountBlock(ZuUserWord user, DownloadBlock* block) {
    if (block->length > 0) reinterpret_cast<BlockClock*>(user)->Block(static_cast<std::size_t>(block->length));
}

using Clocks = std::vector<std::unique_ptr<BlockClock>>;

Clocks FreshClocks(int n) {
    Clocks clocks;
    for (int i = 0; i < n; ++i) clocks.push_back(std::make_unique<BlockClock>());
    return clocks;
}

// The receivers' rates over a window: start runs every receiver, stop
// ends and joins them; the sum, or 0 when any of them got nothing.
double Window(double seconds, const Clocks& clocks, const std::function<bool()>& start,
              const std::function<void()>& stop) {
    const bool started = start();
    if (started) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop();
    double total = 0;
    for (const auto& c : clocks) {
        if (!started || c->BytesPerSecond() <= 0) return 0;
        total += c->BytesPerSecond();
    }
    return total;
}

double RawWindow(const std::string& address, std::uint16_t port, const Bytes& request, int n, std::size_t readSize,
                 const std::vector<std::uint32_t>& pauses, double seconds) {
    const Clocks clocks = FreshClocks(n);
    std::atomic<bool> stop{false}, failed{false};
    std::vector<std::thread> threads;
    const double rate = Window(
        seconds, clocks,
        [&] {
            for (const auto& c : clocks)
                threads.emplace_back(RawTransfer, address, port, std::cref(request), readSize, std::cref(pauses),
                                     std::cref(stop), c.get(), &failed);
            return true;
        },
        [&] {
            stop = true;
            for (auto& t : threads) t.join();
        });
    return failed ? 0 : rate;
}

// The simulator's whole answer to a request: a fixed 500-byte block, or a
// head and the rest of its packSize.
bool RawAnswer(const RecordingsPeer& peer, const Bytes& request, bool fixedBlock, Bytes* answer) {
    RawSocket s = RawConnect(peer.Address(), peer.Port());
    if (s == kNoRawSocket) return false;
    answer->assign(500, 0);
    bool ok = RawSendAll(s, request.data(), request.size());
    if (ok && fixedBlock) {
        ok = RawRecvExact(s, answer->data(), answer->size());
    } else if (ok && (ok = RawRecvExact(s, answer->data(), 8))) {
        const Bytes& a = *answer;
        const std::uint32_t size = a[0] | a[1] << 8 | a[2] << 16 | static_cast<std::uint32_t>(a[3]) << 24;
        ok = size >= 8 && size <= a.size() && RawRecvExact(s, answer->data() + 8, size - 8);
        answer->resize(size);
    }
    RawClose(s);
    return ok;
}

// Device downloads of the file on every handle at once, over a window.
double DeviceDownloads(const std::vector<DeviceHandle>& handles, double seconds) {
    const Clocks clocks = FreshClocks(static_cast<int>(handles.size()));
    return Window(
        seconds, clocks,
        [&] {
            for (std::size_t i = 0; i < handles.size(); ++i) {
                ZU_DVR_NET_SetFileDataCallBackVMS(handles[i], reinterpret_cast<ZuUserWord>(clocks[i].get()),
                                                  &CountBlock);
                if (ZU_DVR_NET_VodDownloadClipVMS(handles[i], kFileName, 0, 0, 0, static_cast<int32_t>(kFileSize)) !=
                    0)
                    return false;
            }
            return true;
        },
        [&] {
            for (DeviceHandle d : handles) ZU_DVR_NET_StopDownLoadVideoFile(d);
        });
}

bool AddFile(RecordingsPeer& peer) {
    peer.Recordings().Catalogue().Add(DayFile(kFileName, 0, 0, 86399, kFileSize));
    return peer.Start();
}

}  // namespace

void DownloadBench(int devices, double seconds, int pairs) {
    const std::string what = "device download x " + std::to_string(devices);
    // From the simulator: the library's requests, and its answers to an open.
    Bytes download, identify, password;
    std::string address;
    {
        RecordingsPeer sim;
        if (!AddFile(sim) || DeviceDownloads({sim.Device()}, 0.2) <= 0) {
            std::printf("%s: the library's download failed\n", what.c_str());
            return;
        }
        const std::vector<Bytes> d = sim.Requests(7), i = sim.Requests(10), p = sim.Requests(25);
        if (d.empty() || i.empty() || p.empty() || !RawAnswer(sim, i.back(), true, &identify) ||
            !RawAnswer(sim, p.back(), false, &password))
            return;
        download = d.back();
        address = sim.Address();
    }
    DownloadPeer peer;
    if (!peer.Start(address, {{10, identify}, {25, password}})) return;
    std::vector<DeviceHandle> handles;
    for (int i = 0; i < devices; ++i) {
        int32_t type = 0, sub = 0, result = 0;
        DeviceHandle d = ZU_DVR_NET_Open_Device(address.c_str(), peer.Port(), "bench", "bench-password", &type, &sub,
                                                &result, 0);
        if (d) handles.push_back(d);
    }
    if (static_cast<int>(handles.size()) == devices)
        Row(what + " (MiB/s)", "", pairs, true, [&] { return Sample{DeviceDownloads(handles, seconds) / 1048576.0, 0}; },
            [&] {
                return Sample{
                    RawWindow(address, peer.Port(), download, devices, RECV_BUFFER_SIZE, {}, seconds) / 1048576.0, 0};
            });
    else
        std::printf("%s: the library could not open the devices\n", what.c_str());
    for (DeviceHandle d : handles) ZU_DVR_NET_Close_Device(d);
    peer.Stop();
}

void DownloadTaskBench(int tasks, double seconds, int pairs) {
    RecordingsPeer peer;
    if (!AddFile(peer)) return;
    std::vector<double> libraryPace, rawPace;
    auto library = [&](double window) {
        const Clocks clocks = FreshClocks(tasks);
        std::vector<void*> running;
        const double rate = Window(
            window, clocks,
            [&] {
                for (const auto& c : clocks) {
                    void* t = ZU_DVR_NET_BeginDownloadTask(peer.Device(), kFileName, 0, 0, 0,
                                                           static_cast<int32_t>(kFileSize), &CountBlock,
                                                           reinterpret_cast<ZuUserWord>(c.get()));
                    if (!t) return false;
                    running.push_back(t);
                }
                return true;
            },
            [&] {
                for (void* t : running) ZU_DVR_NET_EndDownloadTask(t);
            });
        return rate / tasks;
    };
    const std::string what = "download tasks x " + std::to_string(tasks);
    if (library(0.3) <= 0) {
        std::printf("%s: the library's task failed\n", what.c_str());
        return;
    }
    const std::vector<Bytes> requests = peer.Requests(7);
    peer.ForgetRequests();
    if (requests.empty()) return;
    Row(what + " (KiB/s per task)", "", pairs, true,
        [&] {
            const double rate = library(seconds);
            libraryPace.push_back(rate / kTaskPace);
            return Sample{rate / 1024, 0};
        },
        [&] {
            const double rate = RawWindow(peer.Address(), peer.Port(), requests.back(), tasks, kTaskReadSize, {kTaskPauseMs}, seconds) / tasks;
            rawPace.push_back(rate / kTaskPace);
            return Sample{rate / 1024, 0};
        });
    PrintPaceShare(kTaskPace, libraryPace, rawPace);
}

}  // namespace bench
