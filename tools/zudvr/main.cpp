// zudvr: the library's work from a shell.
#include "command_line.h"
#include "exit_codes.h"
#include "output.h"

int main(int argc, char** argv) {
    zudvr::CommandLine line;
    try {
        line.app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return line.app.exit(e) == 0 ? zudvr::kExitOk : zudvr::kExitUsage;
    }
    zudvr::ReserveStandardOutput();
    for (const CLI::App* command : line.app.get_subcommands()) {
        auto run = line.runners.find(command);
        if (run != line.runners.end()) return run->second();
    }
    return zudvr::kExitUsage;
}
