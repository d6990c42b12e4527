// zudvr ptz, shutdown, format, calendar, snapshot: the recorder's one-shot
// commands.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "command.h"
#include "data_sink.h"
#include "day_time.h"
#include "device_session.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"

namespace zudvr {

namespace {
// One set of fields serves the five commands below. Each setup makes its own instance and binds
// just the fields it needs, so a default here holds for a command that leaves the field unbound.
// mode does double duty: it is the mode word of shutdown and the --disk argument of format.
struct ActionOptions {
    TargetOptions target;
    int channel = 0;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::int32_t mode = 0;
    std::string month;
    std::string out;
    SinkOptions sink;
};
// The size of the picture buffer in bytes. The snapshot call below is handed a pointer without a
// size, so a smaller value here would not be noticed by that call.
constexpr std::size_t kPictureRoom = 204792;
}  // namespace

Runner SetupPtz(CLI::App& command) {
    command.description("sends a pan, tilt or zoom action (two words, as the recorder defines them) to a camera");
    // Shared ownership is needed because CLI11 keeps references to these fields and fills them
    // when it parses, after this function has returned. The runner's copy of the pointer then
    // keeps them alive until it has run.
    auto o = std::make_shared<ActionOptions>();
    AddTargetOptions(command, &o->target);
    // No range is checked here, unlike the channel of snapshot: the number goes to the library as
    // it was typed.
    command.add_option("--channel", o->channel, "the camera (taken modulo 32)")->required();
    command.add_option("--word1", o->word1, "the action's first word")->required();
    command.add_option("--word2", o->word2, "the action's second word")->capture_default_str();
    return [o] {
        return RunOnDevice(o->target, [&](DeviceHandle d) {
            std::int32_t words[2] = {o->word1, o->word2};
            // Outcome yields an exit code, and zero means go on. A refused action therefore leaves
            // here, and no success line follows it.
            if (int code = Outcome("ptz", ZU_DVR_NET_PZTAction(d, words, o->channel, 0))) return code;
            EmitResult("ptz sent to channel " + std::to_string(o->channel), [&](JsonWriter& j) {
                j.Field("channel", o->channel).Field("word1", o->word1).Field("word2", o->word2);
            });
            return 0;
        });
    };
}

Runner SetupShutdown(CLI::App& command) {
    command.description("orders the recorder to shut down");
    auto o = std::make_shared<ActionOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--mode", o->mode, "the mode word, as the recorder defines it")->capture_default_str();
    return [o] {
        return RunOnDevice(o->target, [&](DeviceHandle d) {
            // The success line below is reached just when Outcome gives zero; it tells that the
            // order was accepted, not that the recorder is already off.
            if (int code = Outcome("shutdown", ZU_DVR_NET_ShutDownMachine(d, o->mode))) return code;
            EmitResult("shutdown accepted", [&](JsonWriter& j) { j.Field("mode", o->mode); });
            return 0;
        });
    };
}

Runner SetupFormat(CLI::App& command) {
    command.description("formats the recorder's disk (the outcome is not reported by the recorder's protocol)");
    auto o = std::make_shared<ActionOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--disk", o->mode, "the format argument, as the recorder defines it")->capture_default_str();
    return [o] {
        return RunOnDevice(o->target, [&](DeviceHandle d) {
            // The call takes an array of two words: --disk fills the first and the second stays
            // zero.
            std::int32_t args[2] = {o->mode, 0};
            if (int code = Outcome("format", ZU_DVR_NET_FormatHdd(d, args))) return code;
            // The close that follows waits for the worker to send its request.
            EmitResult("format started", [&](JsonWriter& j) { j.Field("disk", o->mode); });
            return 0;
        });
    };
}

Runner SetupCalendar(CLI::App& command) {
    command.description(
        "prints the days of a month that hold recordings: the recorder's calendar word, one bit per day (bit 0 "
        "for the first; --raw prints the word alone)");
    auto o = std::make_shared<ActionOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--month", o->month, "the month, YYYY-MM (2000-01 to 2099-12)")->required();
    // The flag has its own shared bool because ActionOptions has no field for it; the runner
    // captures both pointers.
    auto raw = std::make_shared<bool>(false);
    command.add_flag("--raw", *raw, "prints the calendar word as the recorder sent it");
    return [o, raw] {
        // The device body captures these locals by reference, so it has to run before this runner
        // returns.
        int year = 0, month = 0;
        char end = 0;
        // The %c is there to catch anything after the month: '2024-05' converts two items and
        // passes, while '2024-05x' and '2024-123' convert three and are refused. The upper and
        // lower year limits also keep year - 2000 within 0 to 99, which fits the one-byte field
        // below.
        if (std::sscanf(o->month.c_str(), "%4d-%2d%c", &year, &month, &end) != 2 || year < 2000 || year > 2099 ||
            month < 1 || month > 12) {
            Complain("--month takes YYYY-MM, 2000-01 to 2099-12");
            return static_cast<int>(kExitUsage);
        }
        return RunOnDevice(o->target, [&](DeviceHandle d) {
            DvrDate date{};
            // The year is stored as an offset from 2000, so 2024 becomes 24, while the month keeps
            // its usual 1 to 12. The day stays zero from the initialiser.
            date.year = static_cast<std::uint8_t>(year - 2000);
            date.month = static_cast<std::uint8_t>(month);
            std::int32_t word = 0;
            if (int code = Outcome("calendar", ZU_DVR_NET_GetVideoFileCalendar(d, date, 0, &word))) return code;
            // The word is treated as unsigned so that the shifts below bring in zeros and the
            // hexadecimal text shows its plain bits.
            const auto bits = static_cast<std::uint32_t>(word);
            std::vector<int> days;
            // Bit day - 1 stands for the day, so 0x00000005 gives days 1 and 3. The loop ends with
            // the month: bits above its last day do not reach the list, though they still show in
            // the hexadecimal word.
            for (int day = 1; day <= DaysIn(year, month); ++day)
                if (bits >> (day - 1) & 1u) days.push_back(day);
            char head[48];
            // Printed from the parsed numbers rather than the option's text, so '2024-5' comes out
            // as 2024-05.
            std::snprintf(head, sizeof head, "%04d-%02d", year, month);
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
            std::string text = std::string("calendar ") + head + " " + hex;
            // --raw changes the text form alone; the JSON below carries both the word and the days
            // either way.
            if (!*raw) {
                text = std::string(head) + ":";
                for (int day : days) text += " " + std::to_string(day);
                if (days.empty()) text += " no recordings";
            }
            EmitResult(text, [&](JsonWriter& j) {
                j.Field("month", std::string(head)).Field("word", hex).Key("days").BeginArray();
                for (int day : days) j.Number(static_cast<std::int64_t>(day));
                j.EndArray();
            });
            return 0;
        });
    };
}

Runner SetupSnapshot(CLI::App& command) {
    command.description("takes a picture of a channel into a file, or to standard output with --out -");
    auto o = std::make_shared<ActionOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--channel", o->channel, "the channel (0 to 15)")->required()->check(CLI::Range(0, 15));
    command.add_option("--out", o->out, "the file to write; - for standard output")->required();
    command.add_flag("--create-dirs", o->sink.createDirs, "makes the folders of --out that are missing");
    return [o] {
        // Tested before a session is opened, so a clash of options costs no connection.
        if (DataSink::IsStandardOutput(o->out) && Mode().json) {
            Complain("--out - carries the picture on standard output; --json cannot share it");
            return static_cast<int>(kExitUsage);
        }
        return RunOnDevice(o->target, [&](DeviceHandle d) {
            std::vector<char> picture(kPictureRoom, 0);
            // Filled in by the snapshot call; it decides how much of the buffer is written out.
            std::int32_t length = 0;
            if (int code = Outcome("snapshot", ZU_DVR_NET_Snapshot(d, o->channel, picture.data(), &length)))
                return code;
            // The sink is opened after the picture has arrived, so a refused snapshot does not
            // touch the output file.
            DataSink sink;
            if (!sink.Open(o->out, o->sink)) return static_cast<int>(kExitFailure);
            sink.Write(picture.data(), static_cast<std::size_t>(length));
            // The result line comes after Commit, so a picture that could not be put in place is
            // not announced as saved.
            if (!sink.Commit()) return static_cast<int>(kExitFailure);
            EmitResult("snapshot of channel " + std::to_string(o->channel) + ": " + std::to_string(length) +
                           " bytes in " + sink.Name(),
                       [&](JsonWriter& j) {
                           j.Field("channel", o->channel).Field("bytes", length).Field("file", sink.Path());
                       },
                       sink.ToStandardOutput());
            return 0;
        });
    };
}

}  // namespace zudvr
