#include "live_session.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "results.h"

namespace zudvr {

namespace {

struct Channel {
    int number = 0;
    std::FILE* file = nullptr;
    PatternFn pattern = nullptr;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<bool> lost{false};
    bool reportedLoss = false;
    bool started = false;
};

void ZU_STDCALL OnData(DeviceHandle, int32_t, int32_t, unsigned char* data, int32_t length, ZuUserWord context) {
    auto* c = reinterpret_cast<Channel*>(context);
    if (length == STREAM_LOST) {
        c->lost.store(true);
        return;
    }
    if (length <= 0) return;
    if (c->pattern) {
        const std::uint64_t at = c->bytes.load();
        for (int32_t i = 0; i < length; ++i)
            if (data[i] != c->pattern(c->number, at + static_cast<std::uint64_t>(i))) ++c->mismatches;
    }
    if (c->file) std::fwrite(data, 1, static_cast<std::size_t>(length), c->file);
    c->bytes += static_cast<std::uint64_t>(length);
}

std::string OutName(const LiveRequest& r, int channel) {
    if (r.out.empty()) return std::string();
    return r.channels.size() == 1 ? r.out : r.out + ".ch" + std::to_string(channel);
}

}  // namespace

int StreamChannels(DeviceHandle device, const LiveRequest& request) {
    std::vector<std::unique_ptr<Channel>> channels;
    int failures = 0;
    for (int n : request.channels) {
        auto c = std::make_unique<Channel>();
        c->number = n;
        c->pattern = request.pattern;
        const std::string name = OutName(request, n);
        if (!name.empty() && !(c->file = std::fopen(name.c_str(), "wb"))) {
            std::fprintf(stderr, "channel %d: cannot write %s\n", n, name.c_str());
            ++failures;
            continue;
        }
        ZU_DVR_NET_SetRealDataCallBack(device, n, reinterpret_cast<ZuUserWord>(c.get()), &OnData);
        const int32_t r = ZU_DVR_NET_StartRealAV(device, 0, n, 0, 0, 0, 0, nullptr, nullptr);
        if (r != 0) {
            std::printf("channel %d: start failed: %s\n", n, DescribeResult(r).c_str());
            ++failures;
        } else {
            c->started = true;
        }
        channels.push_back(std::move(c));
    }

    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::duration<double>(request.seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (auto& c : channels)
            if (c->lost.load() && !c->reportedLoss) {
                c->reportedLoss = true;
                std::printf("channel %d: stream lost after %llu bytes\n", c->number,
                            static_cast<unsigned long long>(c->bytes.load()));
                std::fflush(stdout);
            }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    for (auto& c : channels) {
        if (c->started) ZU_DVR_NET_StopRealAV(device, c->number);
        if (c->file) std::fclose(c->file);
        if (!c->started) continue;
        const auto bytes = static_cast<unsigned long long>(c->bytes.load());
        std::printf("channel %d: %llu bytes in %.1f s, %.1f KiB/s", c->number, bytes, elapsed,
                    static_cast<double>(bytes) / 1024.0 / elapsed);
        if (c->pattern) std::printf(", %s", c->mismatches.load() ? "bytes DIFFER from the pattern" : "every byte as sent");
        if (c->lost.load()) std::printf(", stream lost");
        std::printf("\n");
        if (c->lost.load() || c->mismatches.load() || bytes == 0) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace zudvr
