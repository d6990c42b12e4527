#include "command_line.h"

#include "connection.h"

namespace zudvr {

namespace {
void AddVersionFlags(CLI::App& app, const std::string& version) {
    app.set_version_flag("--version", version, "prints the version of zudvr and of the library and exits");
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) AddVersionFlags(*sub, version);
}
}  // namespace

CommandLine::CommandLine() : app("zudvr: networked video recorders from the command line.", "zudvr") {
    app.set_help_flag("-h,--help", "prints this help and exits");  // the commands take it over
    app.require_subcommand(1);
    for (const CommandRow& row : Commands()) {
        CLI::App* command = app.add_subcommand(row.name);
        runners[command] = row.setup(*command);
    }
    AddVersionFlags(app, VersionText());
    // After the commands, which would take it over otherwise.
    app.footer(CommonFooter());
}

}  // namespace zudvr
