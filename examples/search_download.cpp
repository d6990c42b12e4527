// Record search and download: lists today's recorded files and downloads
// the first one into a file as a download task.
//
//   search_download HOST PORT USER PASSWORD OUT
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "ZuDvrNet.h"

namespace {

struct Download {
    std::FILE* file = nullptr;
    long long bytes = 0;
    long long announced = 0;
    bool ended = false;
    std::mutex lock;
    std::condition_variable done;
};

// Runs on the task's own thread; the block is valid only during the call.
void ZU_STDCALL OnFileData(ZuUserWord user, DownloadBlock* block) {
    Download* d = reinterpret_cast<Download*>(user);
    if (block->length > 0) {
        std::fwrite(block->data, 1, static_cast<size_t>(block->length), d->file);
        d->bytes += block->length;
        d->announced = block->totalLength;
    } else if (block->length == -1) {  // the transfer has ended: no call follows
        std::lock_guard<std::mutex> g(d->lock);
        d->ended = true;
        d->done.notify_all();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD OUT\n", argv[0]);
        return 2;
    }
    int32_t type = 0, subType = 0, result = 0;
    DeviceHandle dvr = ZU_DVR_NET_Open_Device(argv[1], std::atoi(argv[2]), argv[3], argv[4], &type, &subType,
                                              &result, 0);
    if (!dvr) {
        std::fprintf(stderr, "open failed: 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }
    std::time_t now = std::time(nullptr);
    std::tm start = *std::localtime(&now);
    start.tm_hour = start.tm_min = start.tm_sec = 0;
    std::tm end = start;
    end.tm_hour = 23;
    end.tm_min = end.tm_sec = 59;
    RecordFileResult found = {};
    ZuResult r = ZU_DVR_NET_SearchAVFileList(dvr, 0, &start, &end, nullptr, 0, 0, &found);
    if (r != 0 || found.count <= 0) {
        std::fprintf(stderr, "search: 0x%08X, %d files\n", static_cast<unsigned>(r), static_cast<int>(found.count));
        ZU_DVR_NET_Close_Device(dvr);
        return 1;
    }
    std::printf("%d files today; the first: %s\n", static_cast<int>(found.count), found.records[0].fileName);

    Download d;
    if (!(d.file = std::fopen(argv[5], "wb"))) {
        ZU_DVR_NET_Close_Device(dvr);
        return 1;
    }
    // The records stay valid until the next search on the device: the name
    // is used before anything else runs on it.
    void* task = ZU_DVR_NET_BeginDownloadTask(dvr, found.records[0].fileName, 0, 0, 0, 0, &OnFileData,
                                              reinterpret_cast<ZuUserWord>(&d));
    // A task does not need its device once made.
    ZU_DVR_NET_Close_Device(dvr);
    if (!task) {
        std::fclose(d.file);
        return 1;
    }
    bool ended;
    {
        std::unique_lock<std::mutex> g(d.lock);
        ended = d.done.wait_for(g, std::chrono::seconds(60), [&] { return d.ended; });
    }
    ZU_DVR_NET_EndDownloadTask(task);  // no callback runs after this
    std::fclose(d.file);
    std::printf("%lld bytes of %lld to %s\n", d.bytes, d.announced, argv[5]);
    return ended && d.bytes > 0 && d.bytes == d.announced ? 0 : 1;
}
