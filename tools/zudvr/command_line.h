// zudvr's whole command line: every command of the table with its options,
// subcommands, help and version flags, and what runs each command.
#pragma once
#include <CLI/CLI.hpp>

#include <map>

#include "command.h"

namespace zudvr {

struct CommandLine {
    CommandLine();
    CLI::App app;
    std::map<const CLI::App*, Runner> runners;
};

}  // namespace zudvr
