/*
 * Asks the library for a day's recorded files and turns its records into Recording values, with
 * helpers that make their kind and start second readable. SearchDay builds both time limits from
 * one date, so a search stays within a single day.
 */
#include "recordings.h"

#include <cstdio>
#include <ctime>

namespace zudvr {

namespace {
// A record's word as it lies on the wire (network byte order).
std::uint32_t WireWord(const std::uint32_t& w) {
    // Assembling the word from its bytes in memory gives the same number on any host: bytes 00 00
    // 0E 10 become 3600.
    const auto* p = reinterpret_cast<const unsigned char*>(&w);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
}  // namespace

std::string KindName(std::uint32_t kind) {
    static const char* const kNames[] = {"regular", "motion", "alarm", "manual"};
    return kind < 4 ? kNames[kind] : std::to_string(kind);
}

std::string SecondOfDay(std::uint32_t second) {
    char text[16];
    // For example, 3725 gives 01:02:05. The remainder by 100 holds the hours to two digits even
    // for a number beyond one day.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", second / 3600 % 100, second / 60 % 60, second % 60);
    return text;
}

ZuResult SearchDay(DeviceHandle device, const Day& day, const ClockTime& from, const ClockTime& to, int channel,
                   std::vector<Recording>* found) {
    std::tm start{}, end{};
    // std::tm counts years from 1900 and months from zero, so March 2024 is stored as 124 and 2.
    start.tm_year = day.year - 1900;
    start.tm_mon = day.month - 1;
    start.tm_mday = day.day;
    start.tm_hour = from.hour;
    start.tm_min = from.minute;
    start.tm_sec = from.second;
    end = start;
    end.tm_hour = to.hour;
    end.tm_min = to.minute;
    end.tm_sec = to.second;
    // Selector A: the channel mask (0: every channel); selector B: every kind.
    const std::int32_t channels = channel < 0 ? 0 : static_cast<std::int32_t>(1u << channel);
    RecordFileResult result{};
    const ZuResult r = ZU_DVR_NET_SearchAVFileList(device, channels, &start, &end, nullptr, 0, 0, &result);
    if (r != 0) return r;
    // Cleared only after a successful search, so a failure leaves the caller's list as it was.
    found->clear();
    for (std::int32_t i = 0; i < result.count; ++i) {
        const RecordFileInfo& f = result.records[i];
        Recording rec;
        std::size_t n = 0;
        while (n < sizeof f.fileName && f.fileName[n]) ++n;
        rec.name.assign(f.fileName, n);
        const std::uint32_t* words[4] = {&f.word1, &f.word2, &f.word3, &f.word4};
        for (int w = 0; w < 4; ++w) rec.words[w] = WireWord(*words[w]);
        found->push_back(rec);
    }
    return 0;
}

}  // namespace zudvr
