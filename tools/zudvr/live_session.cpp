#include "live_session.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "exit_codes.h"
#include "output.h"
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
    int exitCode = kExitOk;
    auto fail = [&exitCode](int code) {
        if (exitCode == kExitOk) exitCode = code;
    };
    for (int n : request.channels) {
        auto c = std::make_unique<Channel>();
        c->number = n;
        c->pattern = request.pattern;
        const std::string name = OutName(request, n);
        if (!name.empty() && !(c->file = std::fopen(name.c_str(), "wb"))) {
            Complain("channel %d: cannot write %s", n, name.c_str());
            fail(kExitFailure);
            continue;
        }
        ZU_DVR_NET_SetRealDataCallBack(device, n, reinterpret_cast<ZuUserWord>(c.get()), &OnData);
        const int32_t r = ZU_DVR_NET_StartRealAV(device, 0, n, 0, 0, 0, 0, nullptr, nullptr);
        if (r != 0) {
            Complain("channel %d: start failed: %s", n, DescribeResult(r).c_str());
            fail(ExitForResult(r));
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
                Complain("channel %d: stream lost after %llu bytes", c->number,
                         static_cast<unsigned long long>(c->bytes.load()));
            }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    for (auto& c : channels) {
        if (c->started) ZU_DVR_NET_StopRealAV(device, c->number);
        if (c->file) std::fclose(c->file);
        if (!c->started) continue;
        const auto bytes = static_cast<unsigned long long>(c->bytes.load());
        std::FILE* out = Results();
        std::fprintf(out, "channel %d: %llu bytes in %.1f s, %.1f KiB/s", c->number, bytes, elapsed,
                     static_cast<double>(bytes) / 1024.0 / elapsed);
        if (c->pattern)
            std::fprintf(out, ", %s", c->mismatches.load() ? "bytes DIFFER from the pattern" : "every byte as sent");
        if (c->lost.load()) std::fprintf(out, ", stream lost");
        std::fprintf(out, "\n");
        if (c->lost.load() || bytes == 0) fail(kExitLost);
        if (c->mismatches.load()) fail(kExitFailure);
    }
    std::fflush(Results());
    return exitCode;
}

}  // namespace zudvr
