// Record file search: searches per second of ZU_DVR_NET_SearchAVFileList
// over a day of N files, against a raw client that sends the library's own
// search request and reads the answer by its head's packSize; one search at
// a time, both sides asking the same kind of simulated recorder.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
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

// Every search is a connection that the client closes, so it stays in
// TIME_WAIT for a minute holding a source port towards that recorder (of
// about 28,000): a run asks a recorder of its own, on a fresh loopback
// address, and makes at most this many, so that no run waits for a port.
constexpr long kSearchesPerRun = 20000;

template <typename Search>
Sample Searches(double seconds, Search search) {
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration<double>(seconds);
    long done = 0;
    do {
        if (!search()) return Sample{};
        ++done;
    } while (Clock::now() < until && done < kSearchesPerRun);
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

// A recorder with a day of N files: one every 12 s, on the channels in
// turn (7,000 fill 23 hours, and their answer of 1,036,008 bytes just fits
// what the library holds); null when it cannot start.
std::unique_ptr<RecordingsPeer> DayOfFiles(int files) {
    auto peer = std::make_unique<RecordingsPeer>();
    for (int i = 0; i < files; ++i) {
        char name[64];
        const std::uint32_t from = static_cast<std::uint32_t>(i) * 12, to = from + 10;
        std::snprintf(name, sizeof name, "ch%02d_%04d%02d%02d_%02u%02u%02u-%02u%02u%02u.264", i % 16, kRecordYear,
                      kRecordMonth, kRecordDay, from / 3600, from / 60 % 60, from % 60, to / 3600, to / 60 % 60,
                      to % 60);
        peer->Recordings().Catalogue().Add(DayFile(name, i % 16, from, to, 1000000));
    }
    if (!peer->Start()) return nullptr;
    peer->ForgetRequests();
    return peer;
}

}  // namespace

void SearchBench(int files, double seconds, int pairs) {
    std::tm start{}, end{};
    start.tm_year = kRecordYear - 1900;
    start.tm_mon = kRecordMonth - 1;
    start.tm_mday = kRecordDay;
    end = start;
    end.tm_hour = 23;
    end.tm_min = 59;
    end.tm_sec = 59;
    auto library = [&](const RecordingsPeer& peer) {
        RecordFileResult r{};
        return ZU_DVR_NET_SearchAVFileList(peer.Device(), 0, &start, &end, nullptr, 0, 0, &r) == 0 && r.count == files;
    };
    const std::string what = "record search, " + std::to_string(files) + " file(s)";
    // The library's request, for the raw side.
    Bytes request;
    {
        std::unique_ptr<RecordingsPeer> peer = DayOfFiles(files);
        if (!peer) return;
        peer->KeepRequests(true);
        const bool ok = library(*peer);
        const std::vector<Bytes> requests = peer->Requests(9);
        if (!ok || requests.empty()) {
            std::printf("%s: the library's search failed\n", what.c_str());
            return;
        }
        request = requests.back();
    }
    std::vector<unsigned char> answer(kAnswerLimit);
    auto run = [&](bool byLibrary) {
        std::unique_ptr<RecordingsPeer> peer = DayOfFiles(files);
        if (!peer) return Sample{};
        if (byLibrary) return Searches(seconds, [&] { return library(*peer); });
        return Searches(seconds, [&] { return RawSearch(*peer, request, answer) == files; });
    };
    Row(what + " (/s)", "", pairs, true, [&] { return run(true); }, [&] { return run(false); });
}

}  // namespace bench
