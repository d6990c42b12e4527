// The C++ wrapper (ZuDvrNet.hpp) in one tour: opens a recorder, watches a
// channel, lists a day's recordings and downloads one, takes a snapshot,
// reads the recorder's clock and edits a setting by name.
//
//   cpp_wrapper_tour HOST PORT USER PASSWORD
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ZuDvrNet.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD\n", argv[0]);
        return 2;
    }
    using namespace std::chrono_literals;
    try {
        zudvrnet::Device dvr = zudvrnet::Device::Open(argv[1], std::atoi(argv[2]), argv[3], argv[4]);

        std::atomic<std::size_t> live{0};
        {
            zudvrnet::LiveStream stream = dvr.Live(0, [&](zudvrnet::ByteView block) { live += block.size(); });
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (live < 65536 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
        }  // the stream stops here
        std::printf("live: %zu bytes from channel 0\n", live.load());

        const auto files = dvr.Search(zudvrnet::Date{2026, 12, 24});
        std::printf("search: %zu files on 2026-12-24\n", files.size());
        if (files.empty()) return 1;
        zudvrnet::Bytes clip;
        dvr.Download(files.front(), [&](zudvrnet::ByteView b) { clip.insert(clip.end(), b.begin(), b.end()); });
        std::printf("download: %s, %zu of %u bytes\n", files.front().name.c_str(), clip.size(), files.front().Size());

        std::printf("snapshot: %zu bytes\n", dvr.Snapshot(0).size());
        const zudvrnet::CivilTime now = zudvrnet::SplitTime(dvr.Time());
        std::printf("clock: %04d-%02d-%02d %02d:%02d:%02d\n", now.date.year, now.date.month, now.date.day,
                    now.time.hour, now.time.minute, now.time.second);

        dvr.SetPort("NET_SetWebServerPort", 8081);
        std::printf("setting: web server port %u\n", dvr.GetPort("NET_GetWebServerPort"));
        return clip.size() == files.front().Size() && live > 0 ? 0 : 1;
    } catch (const zudvrnet::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
