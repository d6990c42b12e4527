// zudvr: the library's work from a shell.
#include <CLI/CLI.hpp>

#include <map>
#include <string>

#include "command.h"
#include "exit_codes.h"
#include "output.h"
#include "connection.h"

namespace {

void AddVersionFlags(CLI::App& app, const std::string& version) {
    app.set_version_flag("--version", version, "prints the version of zudvr and of the library and exits");
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) AddVersionFlags(*sub, version);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("zudvr: networked video recorders from the command line.", "zudvr");
    app.set_help_flag("-h,--help", "prints this help and exits");  // the commands take it over
    app.require_subcommand(1);
    std::map<const CLI::App*, zudvr::Runner> runners;
    for (const zudvr::CommandSpec& spec : zudvr::Commands()) {
        CLI::App* command = app.add_subcommand(spec.name);
        runners[command] = spec.setup(*command);
    }
    AddVersionFlags(app, zudvr::VersionText());
    // After the commands, which would take it over otherwise.
    app.footer(zudvr::CommonFooter());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? zudvr::kExitOk : zudvr::kExitUsage;
    }
    zudvr::ReserveStandardOutput();
    for (const CLI::App* command : app.get_subcommands()) {
        auto run = runners.find(command);
        if (run != runners.end()) return run->second();
    }
    return zudvr::kExitUsage;
}
