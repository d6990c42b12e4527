// zudvr time | colour get|set: the recorder's date and time, read as the
// platform's date-time record, and its colour block, which only the
// recorder knows the fields of, as hexadecimal text.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <ctime>
#include <memory>

#include "command.h"
#include "day_time.h"
#include "device_session.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"

namespace zudvr {

namespace {

// Eight fields of two bytes each. TimeBlock, the --hex text and the buffer for reading all rely on
// this size.
constexpr std::size_t kTimeSize = 16;
constexpr std::size_t kColourSize = 32;

// Shared by the time and colour commands, with a separate instance for each get and set. Time get
// uses raw, time set uses now, at and hex, and both colour commands use hex alone.
struct BlockOptions {
    TargetOptions target;
    std::string hex;
    std::string at;
    bool now = false;
    bool raw = false;
};

// The date-time block as the platform's record: eight little-endian 16-bit
// fields, year, month, day of the week, day, hour, minute, second, ms.
std::uint16_t Field16(const std::vector<unsigned char>& b, int i) {
    // The low byte comes first: E8 07 gives 0xE8 | 0x07 << 8 = 0x07E8, which is 2024. The block
    // must hold at least 2 * i + 2 bytes, as no length is checked here.
    return static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
}

// Tells whether the block can be shown as a date. Month, day, hour, minute and second are held to
// their ranges; the year, day of the week and milliseconds are not looked at, and the day is not
// compared with the month's length. A block of zeros fails, because its month is 0.
bool IsDateTime(const std::vector<unsigned char>& b) {
    return Field16(b, 1) >= 1 && Field16(b, 1) <= 12 && Field16(b, 3) >= 1 && Field16(b, 3) <= 31 &&
           Field16(b, 4) < 24 && Field16(b, 5) < 60 && Field16(b, 6) < 60;
}

// A block that is not a date is still shown, as hexadecimal, so the user sees what the recorder
// sent.
std::string TimeText(const std::vector<unsigned char>& b) {
    if (!IsDateTime(b)) return "no date and time: " + ToHex(b.data(), b.size());
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", Field16(b, 0), Field16(b, 1), Field16(b, 3),
                  Field16(b, 4), Field16(b, 5), Field16(b, 6));
    return text;
}

// Builds the inverse of Field16's reading. The date and time are copied from the arguments; mktime
// contributes nothing but the day of the week. For 2024-05-01 that is Wednesday, so the fields
// begin 2024, 5, 3, 1.
std::vector<unsigned char> TimeBlock(const Day& d, const ClockTime& t) {
    std::tm day{};
    day.tm_year = d.year - 1900;
    day.tm_mon = d.month - 1;
    day.tm_mday = d.day;
    // Noon leaves room on both sides: an hour's shift for summer time inside mktime cannot move
    // the result to a neighbouring day and change the weekday.
    day.tm_hour = 12;
    std::mktime(&day);  // for the day of the week
    const int fields[8] = {d.year, d.month, day.tm_wday, d.day, t.hour, t.minute, t.second, 0};
    std::vector<unsigned char> b(kTimeSize);
    for (int i = 0; i < 8; ++i) {
        b[2 * i] = static_cast<unsigned char>(fields[i] & 0xFF);
        b[2 * i + 1] = static_cast<unsigned char>(fields[i] >> 8);
    }
    return b;
}

// The block that time set sends: --now, --at or --hex.
bool TimeToSet(const BlockOptions& o, std::vector<unsigned char>* block) {
    // The three tests add up as 0 or 1 each, so the sum is 1 just when one source is given; --now
    // together with --at makes 2 and is refused. An empty --at or --hex counts as not given.
    if (o.now + !o.at.empty() + !o.hex.empty() != 1) {
        Complain("time set takes one of --now, --at or --hex");
        return false;
    }
    // Hexadecimal input skips the date checks, so a block that is no valid date can be sent on
    // purpose.
    if (!o.hex.empty()) return FromHex(o.hex, kTimeSize, block);
    Day d;
    ClockTime t;
    // The --at branch tests the length first: 10 characters of date, a space and 8 of time make
    // 19. After that, the index 10 and both substrings lie within the text.
    if (o.now) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime returns a pointer to storage that later calls may overwrite, so the fields are
        // copied at once.
        if (const std::tm* l = std::localtime(&now)) local = *l;
        // tm counts years from 1900 and months from 0, hence the two offsets.
        d = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
        t = {local.tm_hour, local.tm_min, local.tm_sec};
    } else if (o.at.size() != 19 || !ParseDay(o.at.substr(0, 10), &d) || o.at[10] != ' ' ||
               !ParseClock(o.at.substr(11), &t)) {
        Complain("--at takes 'YYYY-MM-DD HH:MM:SS', not '%s'", o.at.c_str());
        return false;
    }
    *block = TimeBlock(d, t);
    return true;
}

// Used by both get and set, so their JSON has the same shape. time is null when the block is no
// date, while raw is present in either case.
void WriteTimeFields(JsonWriter& j, const std::vector<unsigned char>& b) {
    j.Key("time");
    if (IsDateTime(b)) j.String(TimeText(b));
    else j.Null();
    j.Field("dayOfWeek", Field16(b, 2)).Field("milliseconds", Field16(b, 7));
    j.Field("raw", ToHex(b.data(), b.size()));
}

}  // namespace

Runner SetupTime(CLI::App& command) {
    command.description(
        "reads or sets the recorder's date and time (its 16-byte block, taken as the platform's date-time record: "
        "year, month, day of the week, day, hour, minute, second, milliseconds)");
    // Exactly one subcommand must be given, which lets the runner take set for granted when get
    // was not parsed.
    command.require_subcommand(1);
    auto get = std::make_shared<BlockOptions>();
    CLI::App* g = command.add_subcommand("get", "prints the recorder's date and time, YYYY-MM-DD HH:MM:SS");
    AddTargetOptions(*g, &get->target);
    g->add_flag("--raw", get->raw, "prints the block as hexadecimal, as the recorder sent it");
    auto set = std::make_shared<BlockOptions>();
    CLI::App* s = command.add_subcommand("set", "sets the recorder's date and time");
    AddTargetOptions(*s, &set->target);
    s->add_flag("--now", set->now, "this computer's local time");
    s->add_option("--at", set->at, "this local time, 'YYYY-MM-DD HH:MM:SS'");
    s->add_option("--hex", set->hex, "the block as 32 hexadecimal digits, sent as it is");
    // g is a plain pointer to a subcommand that CLI11's parent command owns, so the command must
    // still exist when the runner is called.
    return [get, set, g]() -> int {
        if (g->parsed()) {
            return RunOnDevice(get->target, [&](DeviceHandle d) {
                std::vector<unsigned char> block(kTimeSize, 0);
                if (int code = Outcome("time get", ZU_DVR_NET_GetDeviceDataTime(d, block.data()))) return code;
                EmitResult(get->raw ? "time " + ToHex(block.data(), block.size()) : TimeText(block),
                           [&](JsonWriter& j) { WriteTimeFields(j, block); });
                return 0;
            });
        }
        std::vector<unsigned char> block;
        // The block is made before the session is opened: bad options end here without a
        // connection, and --now takes the clock's reading at this point.
        if (!TimeToSet(*set, &block)) return kExitUsage;
        return RunOnDevice(set->target, [&](DeviceHandle d) {
            if (int code = Outcome("time set", ZU_DVR_NET_SetDeviceDataTime(d, block.data()))) return code;
            // Shown the way it was given: --hex input is echoed as hexadecimal, the other two as a
            // date and time.
            EmitResult("time set to " + (set->hex.empty() ? TimeText(block) : ToHex(block.data(), block.size())),
                       [&](JsonWriter& j) { WriteTimeFields(j, block); });
            return 0;
        });
    };
}

Runner SetupColour(CLI::App& command) {
    command.description(
        "reads or writes a colour block: 32 bytes whose fields, the channel among them, only the recorder "
        "defines, as 64 hexadecimal digits");
    command.require_subcommand(1);
    auto get = std::make_shared<BlockOptions>();
    CLI::App* g = command.add_subcommand("get", "sends a colour block and prints the recorder's answer");
    AddTargetOptions(*g, &get->target);
    g->add_option("--hex", get->hex, "the block sent with the request, which names the channel (default: zeros)");
    auto set = std::make_shared<BlockOptions>();
    CLI::App* s = command.add_subcommand("set", "writes a colour block");
    AddTargetOptions(*s, &set->target);
    s->add_option("--hex", set->hex, "the block, as the recorder defines it")->required();
    return [get, set, g]() -> int {
        // Both subcommands share the code below. For set, CLI11 has already insisted on --hex, so
        // the empty case can come from get when the option is left out.
        BlockOptions& o = g->parsed() ? *get : *set;
        std::vector<unsigned char> block(kColourSize, 0);
        if (!o.hex.empty() && !FromHex(o.hex, kColourSize, &block)) return kExitUsage;
        return RunOnDevice(o.target, [&](DeviceHandle d) {
            const bool reading = g->parsed();
            // The one buffer goes both ways on a read: it carries the request in, with the channel
            // named in it, and holds the answer when the call returns.
            const ZuResult r = reading ? ZU_DVR_NET_GetChannelColor(d, block.data())
                                       : ZU_DVR_NET_SetChannelColor(d, block.data());
            if (int code = Outcome(reading ? "colour get" : "colour set", r)) return code;
            // Converted after the call, so that get shows the recorder's answer and not the block
            // that was sent.
            const std::string hex = ToHex(block.data(), block.size());
            EmitResult(reading ? "colour " + hex : "colour set",
                       [&](JsonWriter& j) { j.Field("raw", hex); });
            return 0;
        });
    };
}

}  // namespace zudvr
