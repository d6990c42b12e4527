// zudvr: the library's work from a shell.
#include <cstdio>
#include <string>

#include "args.h"
#include "commands.h"
#include "config_command.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "config") return zudvr::ConfigCommand(argc - 2, argv + 2);
    zudvr::Options options;
    std::string error;
    if (!zudvr::ParseArgs(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zudvr: %s\n", error.c_str());
        zudvr::PrintUsage();
        return 2;
    }
    const std::string& c = options.command;
    if (c == "version") return zudvr::RunVersion();
    if (c == "open") return zudvr::RunOpen(options);
    if (c == "live") return zudvr::RunLive(options);
    if (c == "demo") return zudvr::RunDemo();
    if (c != "help" && c != "--help") std::fprintf(stderr, "zudvr: unknown command %s\n", c.c_str());
    zudvr::PrintUsage();
    return c == "help" || c == "--help" ? 0 : 2;
}
