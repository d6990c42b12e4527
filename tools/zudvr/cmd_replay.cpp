// zudvr replay: a channel's recorded stream between two times of a day into
// a local file, through record data by time, with its progress.
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "command.h"
#include "data_sink.h"
#include "day_time.h"
#include "json_writer.h"
#include "exit_codes.h"
#include "output.h"
#include "progress.h"
#include "recorder_target.h"
#include "results.h"

namespace zudvr {

namespace {

// A recorder that closes before the announced amount leaves the stream
// delivering nothing: after this long without a byte the replay gives up.
constexpr auto kStallLimit = std::chrono::seconds(15);

struct ReplayOptions {
    TargetOptions target;
    int channel = 0;
    std::string date, from, to, out;
    SinkOptions sink;
};

// Hands the library's data calls to the sink. The two counters are atomic because Run polls them
// while calls may still be coming in on another thread. The status stays -1 until the final call
// sets it, and Run waits as long as it is negative.
struct Receiver {
    DataSink* sink = nullptr;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<int> status{-1};  // the final call's

    // Static, so that it can be given to the library as a plain function; the user word carries
    // the Receiver's address. A null data pointer marks the final call, where n is a status and
    // not a length.
    static void ZU_STDCALL OnData(int32_t, unsigned char* data, int32_t n, ZuUserWord user) {
        auto* self = reinterpret_cast<Receiver*>(user);
        if (!data) {
            self->status = n;
            return;
        }
        if (n <= 0) return;
        self->sink->Write(data, static_cast<std::size_t>(n));
        // Added after the write, so the count covers bytes already handed to the sink. Run's
        // progress and its stall test both read it.
        self->bytes += static_cast<std::uint64_t>(n);
    }
};

// Joins a day and a time of that day; the fields of ZuSystemTime that are not set here stay zero.
ZuSystemTime At(const Day& d, const ClockTime& t) {
    ZuSystemTime s{};
    s.wYear = static_cast<std::uint16_t>(d.year);
    s.wMonth = static_cast<std::uint16_t>(d.month);
    s.wDay = static_cast<std::uint16_t>(d.day);
    s.wHour = static_cast<std::uint16_t>(t.hour);
    s.wMinute = static_cast<std::uint16_t>(t.minute);
    s.wSecond = static_cast<std::uint16_t>(t.second);
    return s;
}

int Run(ReplayOptions& o) {
    Day day;
    ClockTime from, to;
    // The results of the three parses are not looked at, because the option checks in SetupReplay
    // have already refused malformed text.
    ParseDay(o.date, &day);
    ParseClock(o.from, &from);
    ParseClock(o.to, &to);
    // Settled before connecting: a JSON document in the middle of the stream would spoil both.
    const bool toStdout = DataSink::IsStandardOutput(o.out);
    if (toStdout && Mode().json) {
        Complain("--out - carries the stream on standard output; --json cannot share it");
        return kExitUsage;
    }
    RecorderTarget target;
    // The recorder comes before the sink, so a failed connection returns without opening the
    // output.
    if (int code = target.Open(o.target)) return code;
    DataSink sink;
    if (!sink.Open(o.out, o.sink)) return kExitFailure;
    Receiver receiver;
    receiver.sink = &sink;
    // Registered before the data is asked for, so the first bytes already find the receiver and
    // its sink in place.
    ZU_DVR_NET_SetRecordDataCallBack(target.Device(), o.channel, &Receiver::OnData,
                                     reinterpret_cast<ZuUserWord>(&receiver));
    // The total is 0 because the length of the stream is not known here.
    Progress progress("channel " + std::to_string(o.channel), 0);
    const ZuResult r = ZU_DVR_NET_GetRecordDataByTime(target.Device(), o.channel, At(day, from), At(day, to));
    // A result of -1 gets its own wording and kExitRecorder; other failures go through
    // DescribeResult and ExitForResult.
    if (r != 0) {
        EmitFailure(r, "replay of channel " + std::to_string(o.channel) + " failed: " +
                           (r == -1 ? std::string("the recorder refused or closed the connection") : DescribeResult(r)));
        return r == -1 ? kExitRecorder : ExitForResult(r);
    }
    // The stall clock starts once the request is accepted, and each change of the byte count
    // restarts it. A slow stream therefore runs on as long as some data comes within every
    // kStallLimit.
    auto lastData = std::chrono::steady_clock::now();
    std::uint64_t seen = 0;
    bool stalled = false;
    while (receiver.status.load() < 0 && !sink.Failed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::uint64_t now = receiver.bytes.load();
        if (now != seen) {
            seen = now;
            lastData = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastData > kStallLimit) {
            stalled = true;
            break;
        }
        progress.Update(now);
    }
    // The callback writes through a pointer into this stack frame, so the stream is stopped before
    // the final count is read and the sink is committed.
    ZU_DVR_NET_StopRecordData(target.Device(), o.channel);
    // A reader that has gone away counts as a normal end: no summary and no error.
    if (sink.ReaderGone()) return kExitOk;
    const std::uint64_t bytes = receiver.bytes.load();
    progress.Finish(bytes);

    // A stall or a non-zero final status makes the replay incomplete. A failed sink also leaves
    // the loop with the status still at -1, so it is kept out of the second test and answered by
    // the sink checks below.
    int code = kExitOk;
    std::string problem;
    if (stalled) {
        problem = "the recorder stopped sending before the announced amount";
        code = kExitLost;
    } else if (receiver.status.load() != 0 && !sink.Failed()) {
        problem = "nothing arrived for 50 s (status " + std::to_string(receiver.status.load()) + ")";
        code = kExitLost;
    }
    // Only a complete stream is committed; a partial one is abandoned, which keeps --out whole or
    // absent.
    if (code == kExitOk) {
        if (!sink.Commit()) return kExitFailure;
    } else {
        sink.Abandon();
    }
    if (sink.Failed()) return kExitFailure;
    // A very long path is cut off in this text at 255 characters, while the JSON carries o.out in
    // full.
    char text[256];
    std::snprintf(text, sizeof text, "channel %d %s %s to %s: %llu bytes to %s in %.1f s, %.1f KiB/s", o.channel,
                  o.date.c_str(), o.from.c_str(), o.to.c_str(), static_cast<unsigned long long>(bytes),
                  sink.Name().c_str(), progress.Seconds(), progress.Rate(bytes));
    // Not said for standard output, since bytes already sent there cannot be taken back.
    if (!problem.empty() && !toStdout) problem += "; nothing kept";
    EmitResult(text + (problem.empty() ? std::string() : ", " + problem), [&](JsonWriter& j) {
        j.Field("channel", o.channel).Field("date", o.date).Field("from", o.from).Field("to", o.to);
        j.Field("bytes", bytes).Field("file", o.out).Field("seconds", progress.Seconds()).Field("complete", code == 0);
        if (!problem.empty()) j.Field("note", problem);
    }, toStdout);
    return code;
}

}  // namespace

Runner SetupReplay(CLI::App& command) {
    command.description("writes a channel's recorded stream between two times of a day into a local file");
    auto o = std::make_shared<ReplayOptions>();
    AddTargetOptions(command, &o->target);
    // The upper limit comes from RECORD_CHANNEL_SLOTS but the help text spells out 15, so the two
    // have to change together.
    command.add_option("--channel", o->channel, "the channel (0 to 15)")
        ->required()
        ->check(CLI::Range(0, RECORD_CHANNEL_SLOTS - 1));
    command.add_option("--date", o->date, "the day, YYYY-MM-DD")->required()->check(CLI::Validator(CheckDay, "DATE"));
    command.add_option("--from", o->from, "from this time of the day, HH:MM:SS")
        ->required()
        ->check(CLI::Validator(CheckClock, "TIME"));
    command.add_option("--to", o->to, "to this time, HH:MM:SS")->required()->check(CLI::Validator(CheckClock, "TIME"));
    command.add_option("--out", o->out, "the file to write (written whole or not at all); - for standard output")
        ->required();
    command.add_flag("--create-dirs", o->sink.createDirs, "makes the folders of --out that are missing");
    return [o] { return Run(*o); };
}

}  // namespace zudvr
