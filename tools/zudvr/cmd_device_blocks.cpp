// zudvr time | colour get|set: the recorder's opaque blocks as hexadecimal
// text, sent and read back as they lie.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "command.h"
#include "device_session.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

namespace {

using BlockCall = ZuResult(ZU_STDCALL*)(DeviceHandle, void*);

struct BlockKind {
    const char* name;
    std::size_t size;
    BlockCall get;
    BlockCall set;
};

struct BlockOptions {
    Connection connection;
    std::string hex;
};

Runner AddBlockCommands(CLI::App& command, const BlockKind& kind) {
    command.require_subcommand(1);
    auto get = std::make_shared<BlockOptions>();
    CLI::App* g = command.add_subcommand("get", std::string("reads the ") + kind.name + " block and prints it");
    AddConnectionOptions(*g, &get->connection, 0);
    g->add_option("--hex", get->hex, "the block sent with the request (default: zeros)");
    auto set = std::make_shared<BlockOptions>();
    CLI::App* s = command.add_subcommand("set", std::string("writes the ") + kind.name + " block");
    AddConnectionOptions(*s, &set->connection, 0);
    s->add_option("--hex", set->hex, "the block, as the recorder defines it")->required();

    const BlockKind k = kind;
    return [get, set, g, k]() -> int {
        if (g->parsed()) {
            std::vector<unsigned char> block(k.size, 0);
            if (!get->hex.empty() && !FromHex(get->hex, k.size, &block)) return kExitUsage;
            return RunOnDevice(get->connection, [&](DeviceHandle d) {
                if (int code = Outcome(k.name, k.get(d, block.data()))) return code;
                std::fprintf(Results(), "%s %s\n", k.name, ToHex(block.data(), block.size()).c_str());
                return 0;
            });
        }
        std::vector<unsigned char> block;
        if (!FromHex(set->hex, k.size, &block)) return kExitUsage;
        return RunOnDevice(set->connection, [&](DeviceHandle d) {
            if (int code = Outcome(k.name, k.set(d, block.data()))) return code;
            std::fprintf(Results(), "%s set\n", k.name);
            return 0;
        });
    };
}

}  // namespace

Runner SetupTime(CLI::App& command) {
    command.description("reads or sets the recorder's date and time (its 16-byte block, in hexadecimal)");
    return AddBlockCommands(command,
                            BlockKind{"time", 16, &ZU_DVR_NET_GetDeviceDataTime, &ZU_DVR_NET_SetDeviceDataTime});
}

Runner SetupColour(CLI::App& command) {
    command.description("reads or sets a channel's colour settings (the recorder's 32-byte block, in hexadecimal)");
    return AddBlockCommands(command,
                            BlockKind{"colour", 32, &ZU_DVR_NET_GetChannelColor, &ZU_DVR_NET_SetChannelColor});
}

}  // namespace zudvr
