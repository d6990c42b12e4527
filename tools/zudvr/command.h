// A command of zudvr: a function that gives its CLI::App a description,
// options and subcommands, and returns what runs it once the command line
// was parsed.  The table of commands is commands.def.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zudvr {

// Runs the parsed command; returns the exit code (exit_codes.h).
using Runner = std::function<int()>;
using Setup = Runner (*)(CLI::App& command);

struct CommandRow {
    const char* name;
    Setup setup;
};

// Every command, in the order of commands.def.
const std::vector<CommandRow>& Commands();

// "zudvr X (library Y, remote configuration Z)".
std::string VersionText();

}  // namespace zudvr
