// zudvr search: the recorded files of a day (and time range, and channel).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "command.h"
#include "day_time.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "recorder_target.h"
#include "recordings.h"
#include "results.h"

namespace zudvr {

namespace {

// The defaults cover the whole day. A channel of -1 stands for no choice of channel: the option's
// check accepts 0 and up, so -1 can come only from leaving --channel out.
struct SearchOptions {
    TargetOptions target;
    std::string date, from = "00:00:00", to = "23:59:59";
    int channel = -1;
    bool raw = false;
};

// Asks the recorder for the day's files and prints them in the order SearchDay gave them, in one
// of three forms. JSON takes precedence over --raw, and its objects hold both the decoded values
// and the raw words.
int Run(SearchOptions& o) {
    Day day;
    ClockTime from, to;
    // The texts passed CheckDay and CheckClock on the command line, or are the defaults above, so
    // the parse results are not tested.
    ParseDay(o.date, &day);
    ParseClock(o.from, &from);
    ParseClock(o.to, &to);
    RecorderTarget target;
    if (int code = target.Open(o.target)) return code;
    std::vector<Recording> found;
    // Finding no files is not a failure: the list is then empty, the headings or an empty JSON
    // array are still printed, and the exit code is kExitOk.
    const ZuResult r = SearchDay(target.Device(), day, from, to, o.channel, &found);
    if (r != 0) {
        EmitFailure(r, "search failed: " + DescribeResult(r));
        return ExitForResult(r);
    }
    std::FILE* out = Results();
    if (Mode().json) {
        JsonWriter j(out);
        j.BeginObject().Field("result", 0).Field("count", found.size()).Key("files").BeginArray();
        for (const Recording& f : found) {
            j.BeginObject().Field("name", f.name);
            j.Field("kind", KindName(f.Kind())).Field("channel", f.Channel());
            j.Field("start", SecondOfDay(f.StartSecond())).Field("size", f.Size()).Key("words").BeginArray();
            // Widened to 64 bits so that a large word stays positive: 4294967295 prints as such
            // and not as -1.
            for (std::uint32_t w : f.words) j.Number(static_cast<std::int64_t>(w));
            j.EndArray().EndObject();
        }
        j.EndArray().EndObject();
        j.Finish();
    } else if (o.raw) {
        // The widths pad but do not cut, so a name longer than 40 characters is printed whole and
        // pushes its row to the right.
        std::fprintf(out, "%-40s %10s %10s %10s %10s\n", "name", "word1", "word2", "word3", "word4");
        for (const Recording& f : found)
            std::fprintf(out, "%-40s %10u %10u %10u %10u\n", f.name.c_str(), f.words[0], f.words[1], f.words[2],
                         f.words[3]);
    } else {
        std::fprintf(out, "%-40s %-8s %7s %8s %10s\n", "name", "kind", "channel", "start", "size");
        for (const Recording& f : found)
            std::fprintf(out, "%-40s %-8s %7u %8s %10u\n", f.name.c_str(), KindName(f.Kind()).c_str(), f.Channel(),
                         SecondOfDay(f.StartSecond()).c_str(), f.Size());
    }
    // Left out for JSON, where the count field already says it.
    if (!Mode().json) Note("%d file%s", static_cast<int>(found.size()), found.size() == 1 ? "" : "s");
    std::fflush(out);
    return kExitOk;
}

}  // namespace

Runner SetupSearch(CLI::App& command) {
    command.description(
        "lists the recorded files of a day: name, kind, channel, start time and size (the four words of each "
        "file's record as zudvr-sim lays them out; --raw prints the words as they came)");
    auto o = std::make_shared<SearchOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--date", o->date, "the day, YYYY-MM-DD")->required()->check(CLI::Validator(CheckDay, "DATE"));
    // capture_default_str reads the bound field at this moment, so the default must already be in
    // SearchOptions for the help to show 00:00:00.
    command.add_option("--from", o->from, "from this time of the day, HH:MM:SS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckClock, "TIME"));
    command.add_option("--to", o->to, "to this time, HH:MM:SS")
        ->capture_default_str()
        ->check(CLI::Validator(CheckClock, "TIME"));
    command.add_option("--channel", o->channel, "only this channel (0 to 15)")
        ->check(CLI::Range(0, RECORD_CHANNEL_SLOTS - 1));
    command.add_flag("--raw", o->raw, "prints the record's four words as numbers instead of their meaning");
    return [o] { return Run(*o); };
}

}  // namespace zudvr
