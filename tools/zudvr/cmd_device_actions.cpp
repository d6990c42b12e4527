// zudvr ptz, shutdown, format, calendar, snapshot: the recorder's one-shot
// commands.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "command.h"
#include "device_session.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

namespace {
struct ActionOptions {
    Connection connection;
    int channel = 0;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::int32_t mode = 0;
    std::string month;
    std::string out;
};
constexpr std::size_t kPictureRoom = 204792;
}  // namespace

Runner SetupPtz(CLI::App& command) {
    command.description("sends a pan, tilt or zoom action (two words, as the recorder defines them) to a camera");
    auto o = std::make_shared<ActionOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("--channel", o->channel, "the camera (taken modulo 32)")->required();
    command.add_option("--word1", o->word1, "the action's first word")->required();
    command.add_option("--word2", o->word2, "the action's second word")->capture_default_str();
    return [o] {
        return RunOnDevice(o->connection, [&](DeviceHandle d) {
            std::int32_t words[2] = {o->word1, o->word2};
            if (int code = Outcome("ptz", ZU_DVR_NET_PZTAction(d, words, o->channel, 0))) return code;
            std::fprintf(Results(), "ptz sent to channel %d\n", o->channel);
            return 0;
        });
    };
}

Runner SetupShutdown(CLI::App& command) {
    command.description("orders the recorder to shut down");
    auto o = std::make_shared<ActionOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("--mode", o->mode, "the mode word, as the recorder defines it")->capture_default_str();
    return [o] {
        return RunOnDevice(o->connection, [&](DeviceHandle d) {
            if (int code = Outcome("shutdown", ZU_DVR_NET_ShutDownMachine(d, o->mode))) return code;
            std::fprintf(Results(), "shutdown accepted\n");
            return 0;
        });
    };
}

Runner SetupFormat(CLI::App& command) {
    command.description("formats the recorder's disk (the outcome is not reported by the recorder's protocol)");
    auto o = std::make_shared<ActionOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("--disk", o->mode, "the format argument, as the recorder defines it")->capture_default_str();
    return [o] {
        return RunOnDevice(o->connection, [&](DeviceHandle d) {
            std::int32_t args[2] = {o->mode, 0};
            if (int code = Outcome("format", ZU_DVR_NET_FormatHdd(d, args))) return code;
            // The close that follows waits for the worker to send its request.
            std::fprintf(Results(), "format started\n");
            return 0;
        });
    };
}

Runner SetupCalendar(CLI::App& command) {
    command.description("prints the video calendar word of a month");
    auto o = std::make_shared<ActionOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("--month", o->month, "the month, YYYY-MM (2000-01 to 2099-12)")->required();
    return [o] {
        int year = 0, month = 0;
        char end = 0;
        if (std::sscanf(o->month.c_str(), "%4d-%2d%c", &year, &month, &end) != 2 || year < 2000 || year > 2099 ||
            month < 1 || month > 12) {
            Complain("--month takes YYYY-MM, 2000-01 to 2099-12");
            return static_cast<int>(kExitUsage);
        }
        return RunOnDevice(o->connection, [&](DeviceHandle d) {
            DvrDate date{};
            date.year = static_cast<std::uint8_t>(year - 2000);
            date.month = static_cast<std::uint8_t>(month);
            std::int32_t word = 0;
            if (int code = Outcome("calendar", ZU_DVR_NET_GetVideoFileCalendar(d, date, 0, &word))) return code;
            std::fprintf(Results(), "calendar %04d-%02d 0x%08X\n", year, month, static_cast<unsigned>(word));
            return 0;
        });
    };
}

Runner SetupSnapshot(CLI::App& command) {
    command.description("takes a picture of a channel into a file");
    auto o = std::make_shared<ActionOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("--channel", o->channel, "the channel (0 to 15)")->required()->check(CLI::Range(0, 15));
    command.add_option("--out", o->out, "the file to write")->required();
    return [o] {
        return RunOnDevice(o->connection, [&](DeviceHandle d) {
            std::vector<char> picture(kPictureRoom, 0);
            std::int32_t length = 0;
            if (int code = Outcome("snapshot", ZU_DVR_NET_Snapshot(d, o->channel, picture.data(), &length)))
                return code;
            std::FILE* f = std::fopen(o->out.c_str(), "wb");
            if (!f || std::fwrite(picture.data(), 1, static_cast<std::size_t>(length), f) !=
                          static_cast<std::size_t>(length)) {
                if (f) std::fclose(f);
                Complain("cannot write %s", o->out.c_str());
                return static_cast<int>(kExitFailure);
            }
            std::fclose(f);
            std::fprintf(Results(), "snapshot of channel %d: %d bytes in %s\n", o->channel, static_cast<int>(length),
                         o->out.c_str());
            return 0;
        });
    };
}

}  // namespace zudvr
