// Record file search: searches per second of ZU_DVR_NET_SearchAVFileList
// over a day of N files, against a raw client that sends the library's own
// search request and reads the answer by its head's packSize; one search at
// a time.  Both ask a recorder that sends the simulator's answer prepared
// (prepared_peer.h): the simulator builds every answer afresh, and at
// 7,000 files that is most of a search's time.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

#include "ZuDvrNet.h"
#include "benches.h"
#include "pairs.h"
#include "raw_client.h"
#include "prepared_peer.h"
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
long RawSearch(const std::string& address, std::uint16_t port, const Bytes& request,
               std::vector<unsigned char>& answer) {
    RawSocket s = RawConnect(address, port);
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

// A day of N files: one every 12 s, on the channels in turn (7,000 fill
// 23 hours, and their answer of 1,036,008 bytes just fits what the library
// holds).
void AddDayOfFiles(RecordingsPeer& peer, int files) {
    for (int i = 0; i < files; ++i) {
        char name[64];
        const std::uint32_t from = static_cast<std::uint32_t>(i) * 12, to = from + 10;
        std::snprintf(name, sizeof name, "ch%02d_%04d%02d%02d_%02u%02u%02u-%02u%02u%02u.264", i % 16, kRecordYear,
                      kRecordMonth, kRecordDay, from / 3600, from / 60 % 60, from % 60, to / 3600, to / 60 % 60,
                      to % 60);
        peer.Recordings().Catalogue().Add(DayFile(name, i % 16, from, to, 1000000));
    }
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
    auto library = [&](DeviceHandle d) {
        RecordFileResult r{};
        return ZU_DVR_NET_SearchAVFileList(d, 0, &start, &end, nullptr, 0, 0, &r) == 0 && r.count == files;
    };
    const std::string what = "record search, " + std::to_string(files) + " file(s)";
    // From the simulator: the library's request, its answer, and the
    // answers to an open.
    Bytes request, answer(kAnswerLimit);
    std::map<std::uint32_t, Bytes> answers;
    {
        RecordingsPeer sim;
        AddDayOfFiles(sim, files);
        const bool ok = sim.Start() && library(sim.Device());
        const std::vector<Bytes> requests = sim.Requests(9);
        if (!ok || requests.empty() || !sim.OpenAnswers(&answers) ||
            RawSearch(sim.Address(), sim.Port(), requests.back(), answer) != files) {
            std::printf("%s: the search failed\n", what.c_str());
            return;
        }
        request = requests.back();
        answers[9].assign(answer.begin(), answer.begin() + static_cast<long>(8 + files * kRecordSize));
    }
    auto run = [&](bool byLibrary) {
        PreparedPeer peer;
        Sample out;
        if (!peer.Start(answers, 4)) return out;
        if (DeviceHandle d = OpenBenchDevice(peer.Address(), peer.Port())) {
            out = byLibrary ? Searches(seconds, [&] { return library(d); })
                            : Searches(seconds, [&] { return RawSearch(peer.Address(), peer.Port(), request, answer) == files; });
            ZU_DVR_NET_Close_Device(d);
        }
        peer.Stop();
        return out;
    };
    Row(what + " (/s)", "", pairs, true, [&] { return run(true); }, [&] { return run(false); });
}

}  // namespace bench
