// zudvr search: the recorded files of a day (and time range, and channel).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <ctime>
#include <memory>

#include "command.h"
#include "day_time.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "recorder_target.h"
#include "results.h"

namespace zudvr {

namespace {

struct SearchOptions {
    TargetOptions target;
    std::string date, from = "00:00:00", to = "23:59:59";
    int channel = -1;
    bool json = false;
};

// The record's words as they lie on the wire (network byte order, as a
// download request carries them back).
std::uint32_t Word(const std::uint32_t& w) {
    const auto* p = reinterpret_cast<const unsigned char*>(&w);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::string Name(const RecordFileInfo& r) {
    std::size_t n = 0;
    while (n < sizeof r.fileName && r.fileName[n]) ++n;
    return std::string(r.fileName, n);
}

int Run(SearchOptions& o) {
    Day day;
    ClockTime from, to;
    ParseDay(o.date, &day);
    ParseClock(o.from, &from);
    ParseClock(o.to, &to);
    RecorderTarget target;
    if (int code = target.Open(o.target)) return code;

    std::tm start{}, end{};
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
    const std::int32_t channels = o.channel < 0 ? 0 : static_cast<std::int32_t>(1u << o.channel);
    RecordFileResult found{};
    const ZuResult r = ZU_DVR_NET_SearchAVFileList(target.Device(), channels, &start, &end, nullptr, 0, 0, &found);
    if (r != 0) {
        Complain("search failed: %s", DescribeResult(r).c_str());
        return ExitForResult(r);
    }
    std::FILE* out = Results();
    if (o.json) {
        JsonWriter j(out);
        j.BeginObject().Field("result", 0).Field("count", found.count).Key("files").BeginArray();
        for (std::int32_t i = 0; i < found.count; ++i) {
            const RecordFileInfo& f = found.records[i];
            j.BeginObject().Field("name", Name(f)).Key("words").BeginArray();
            for (const std::uint32_t* w : {&f.word1, &f.word2, &f.word3, &f.word4}) j.Number(std::int64_t(Word(*w)));
            j.EndArray().EndObject();
        }
        j.EndArray().EndObject();
        j.Finish();
    } else {
        std::fprintf(out, "%-40s %10s %10s %10s %10s\n", "name", "word1", "word2", "word3", "word4");
        for (std::int32_t i = 0; i < found.count; ++i) {
            const RecordFileInfo& f = found.records[i];
            std::fprintf(out, "%-40s %10u %10u %10u %10u\n", Name(f).c_str(), Word(f.word1), Word(f.word2),
                         Word(f.word3), Word(f.word4));
        }
        std::fprintf(out, "%d file%s\n", static_cast<int>(found.count), found.count == 1 ? "" : "s");
    }
    std::fflush(out);
    return kExitOk;
}

}  // namespace

Runner SetupSearch(CLI::App& command) {
    command.description(
        "lists the recorded files of a day as a table (or --json): the name and the four words a download "
        "names the file with (zudvr-sim: kind, channel, start second of the day, size)");
    auto o = std::make_shared<SearchOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--date", o->date, "the day, YYYY-MM-DD")->required()->check(CLI::Validator(CheckDay, "DATE"));
    command.add_option("--from", o->from, "from this time of the day, HH:MM:SS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckClock, "TIME"));
    command.add_option("--to", o->to, "to this time, HH:MM:SS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckClock, "TIME"));
    command.add_option("--channel", o->channel, "only this channel (0 to 15)")
        ->check(CLI::Range(0, RECORD_CHANNEL_SLOTS - 1));
    command.add_flag("--json", o->json, "print JSON instead of a table");
    return [o] { return Run(*o); };
}

}  // namespace zudvr
