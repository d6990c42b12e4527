// zudvr: the library's work from a shell.
#include "command_line.h"
#include "exit_codes.h"
#include "output.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    zudvr::CommandLine line;
    if (std::optional<int> done = line.Parse(argc, argv)) return *done;
    plat::IgnoreBrokenPipe();
    // Comes after parsing, which may already have ended the run, and before the runner, so that
    // nothing the command calls can print among its results.
    zudvr::ReserveStandardOutput();
    for (const CLI::App* command : line.app.get_subcommands()) {
        auto run = line.runners.find(command);
        if (run != line.runners.end()) return run->second();
    }
    return zudvr::kExitUsage;
}
