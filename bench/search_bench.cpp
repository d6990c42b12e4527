// Record file search: searches per second of ZU_DVR_NET_SearchAVFileList
// over a day of N files, against a raw client that sends the library's own
// search request and reads the answer by its head's packSize; both ask the
// same simulated recorder, one search at a time.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "recordings_peer.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kRecordSize = sizeof(RecordFileInfo);
constexpr std::size_t kAnswerLimit = 1 << 20;  // what the library holds of an answer

template <typename Search>
Sample Searches(double seconds, Search search) {
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration<double>(seconds);
    long done = 0;
    do {
        if (!search()) return Sample{};
        ++done;
    } while (Clock::now() < until);
    return Sample{static_cast<double>(done) / std::chrono::duration<double>(Clock::now() - t0).count(), 0};
}

// The raw search: its count, or -1 when the answer did not come whole.
long RawSearch(const RecordingsPeer& peer, const Bytes& request, std::vector<unsigned char>& answer) {
    RawSocket s = RawConnect(peer.Address(), peer.Port());
    if (s == kNoRawSocket) return -1;
    long count = -1;
    if (RawSendAll(s, request.data(), request.size()) && RawRecvExact(s, answer.data(), 8)) {
        const std::uint32_t packSize = answer[0] | answer[1] << 8 | answer[2] << 16 |
                                       static_cast<std::uint32_t>(answer[3]) << 24;
        const bool refused = (answer[4] | answer[5] | answer[6] | answer[7]) != 0;
        if (!refused && packSize >= 8 && packSize <= answer.size() &&
            RawRecvExact(s, answer.data() + 8, packSize - 8))
            count = static_cast<long>((packSize - 8) / kRecordSize);
    }
    RawClose(s);
    return count;
}

}  // namespace

void SearchBench(int files, double seconds, int pairs) {
    RecordingsPeer peer;
    // One file every 12 s of the day, on the channels in turn: 7,000 fill
    // 23 hours and their answer (1,036,008 bytes) just fits what the
    // library holds.
    for (int i = 0; i < files; ++i) {
        char name[64];
        const std::uint32_t from = static_cast<std::uint32_t>(i) * 12;
        std::snprintf(name, sizeof name, "ch%02d_%04d%02d%02d_%02u%02u%02u-%02u%02u%02u.264", i % 16, kRecordYear,
                      kRecordMonth, kRecordDay, from / 3600, from / 60 % 60, from % 60, (from + 10) / 3600,
                      (from + 10) / 60 % 60, (from + 10) % 60);
        peer.Recordings().Catalogue().Add(DayFile(name, i % 16, from, from + 10, 1000000));
    }
    if (!peer.Start()) return;
    std::tm start{}, end{};
    start.tm_year = kRecordYear - 1900;
    start.tm_mon = kRecordMonth - 1;
    start.tm_mday = kRecordDay;
    end = start;
    end.tm_hour = 23;
    end.tm_min = 59;
    end.tm_sec = 59;
    auto library = [&] {
        RecordFileResult r{};
        return ZU_DVR_NET_SearchAVFileList(peer.Device(), 0, &start, &end, nullptr, 0, 0, &r) == 0 && r.count == files;
    };
    if (!library()) {
        std::printf("record search, %d files: the library's search failed\n", files);
        return;
    }
    const std::vector<Bytes> requests = peer.Requests(9);
    peer.ForgetRequests();
    if (requests.empty()) return;
    const Bytes& request = requests.back();
    std::vector<unsigned char> answer(kAnswerLimit);
    if (RawSearch(peer, request, answer) != files) {
        std::printf("record search, %d files: the raw search failed\n", files);
        return;
    }
    Row("record search, " + std::to_string(files) + " file(s) (/s)", "", pairs, true,
        [&] { return Searches(seconds, library); },
        [&] { return Searches(seconds, [&] { return RawSearch(peer, request, answer) == files; }); });
}

}  // namespace bench
