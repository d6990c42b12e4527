// Live view to a file: opens a recorder, streams one channel into a file for
// a few seconds through the live-data callback, then stops and closes.
//
//   live_to_file HOST PORT USER PASSWORD CHANNEL SECONDS OUT
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ZuDvrNet.h"

namespace {

struct Sink {
    std::FILE* file = nullptr;
    std::atomic<long long> bytes{0};
    std::atomic<bool> lost{false};
};

// Runs on the library's receive thread of the channel; data is valid only
// during the call.
void ZU_STDCALL OnLiveData(DeviceHandle, int32_t, int32_t, unsigned char* data, int32_t length, ZuUserWord context) {
    Sink* sink = reinterpret_cast<Sink*>(context);
    if (length == STREAM_LOST) {
        sink->lost = true;
    } else if (length > 0) {
        std::fwrite(data, 1, static_cast<size_t>(length), sink->file);
        sink->bytes += length;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD CHANNEL SECONDS OUT\n", argv[0]);
        return 2;
    }
    const int channel = std::atoi(argv[5]);
    Sink sink;
    if (!(sink.file = std::fopen(argv[7], "wb"))) {
        std::fprintf(stderr, "cannot write %s\n", argv[7]);
        return 1;
    }
    int32_t type = 0, subType = 0, result = 0;
    DeviceHandle dvr = ZU_DVR_NET_Open_Device(argv[1], std::atoi(argv[2]), argv[3], argv[4], &type, &subType,
                                              &result, 0);
    if (!dvr) {
        std::fprintf(stderr, "open failed: 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }
    ZuResult r = ZU_DVR_NET_SetRealDataCallBack(dvr, channel, reinterpret_cast<ZuUserWord>(&sink), &OnLiveData);
    if (r == 0) r = ZU_DVR_NET_StartRealAV(dvr, 0, channel, 0, 0, 0, 0, nullptr, nullptr);
    if (r != 0) {
        std::fprintf(stderr, "start failed: 0x%08X\n", static_cast<unsigned>(r));
        ZU_DVR_NET_Close_Device(dvr);
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[6]));
    while (std::chrono::steady_clock::now() < end && !sink.lost)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // After the stop returns no callback runs any more: the file can be closed.
    ZU_DVR_NET_StopRealAV(dvr, channel);
    ZU_DVR_NET_Close_Device(dvr);
    std::fclose(sink.file);
    std::printf("channel %d: %lld bytes to %s%s\n", channel, sink.bytes.load(), argv[7], sink.lost ? " (stream lost)" : "");
    return sink.bytes > 0 && !sink.lost ? 0 : 1;
}
