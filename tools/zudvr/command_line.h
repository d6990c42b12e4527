// zudvr's whole command line: every command of the table with its options,
// subcommands, help and version flags, and what runs each command.
#pragma once
#include <CLI/CLI.hpp>

#include <map>
#include <optional>

#include "command.h"

namespace zudvr {

struct CommandLine {
    CommandLine();
    // Parses the command line; the exit code when the command is not to run
    // (help, version, or a usage error after its message).
    std::optional<int> Parse(int argc, char** argv);
    CLI::App app;
    std::map<const CLI::App*, Runner> runners;
};

}  // namespace zudvr
