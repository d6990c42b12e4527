// zudvr's command table as users meet it: every command and option explains
// itself, and every command that reaches a recorder takes the same
// connection options.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

// Lists each command before the ones below it, at any depth. The filter that accepts everything
// matters: without one, CLI11 returns only the subcommands that were parsed from a command line,
// and here none was.
std::vector<CLI::App*> AllCommands(CLI::App& app) {
    std::vector<CLI::App*> all;
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        all.push_back(sub);
        for (CLI::App* below : AllCommands(*sub)) all.push_back(below);
    }
    return all;
}

TEST(ZudvrCommands, EveryCommandAndOptionHasHelp) {
    zudvr::CommandLine line;
    const auto commands = AllCommands(line.app);
    ASSERT_FALSE(commands.empty());
    for (CLI::App* command : commands) {
        SCOPED_TRACE(command->get_name());
        EXPECT_FALSE(command->get_description().empty());
        for (const CLI::Option* option : command->get_options()) {
            SCOPED_TRACE(option->get_name());
            EXPECT_FALSE(option->get_description().empty());
        }
        // The no_throw lookup returns null for a missing option, so the test reports a failure
        // instead of ending in an exception.
        EXPECT_NE(command->get_option_no_throw("--version"), nullptr);
        EXPECT_NE(command->get_help_ptr(), nullptr);
    }
}

TEST(ZudvrCommands, EveryCommandOnTheTableRunsAndThoseThatConnectShareTheOptions) {
    zudvr::CommandLine line;
    std::set<std::string> names;
    for (const zudvr::CommandRow& row : zudvr::Commands()) {
        SCOPED_TRACE(row.name);
        // insert reports false for a name already in the set, so a command listed twice fails
        // here.
        EXPECT_TRUE(names.insert(row.name).second);
        const CLI::App* command = line.app.get_subcommand(row.name);
        ASSERT_NE(command, nullptr);
        // count comes first because at would throw for a command without a runner; the second half
        // refuses an empty one.
        EXPECT_TRUE(line.runners.count(command) && line.runners.at(command));
    }
    for (CLI::App* command : AllCommands(line.app)) {
        // Having --host is what marks a command as one that connects; the others are skipped.
        if (!command->get_option_no_throw("--host")) continue;
        SCOPED_TRACE(command->get_name());
        for (const char* shared : {"--port", "--user", "--password"})
            EXPECT_NE(command->get_option_no_throw(shared), nullptr) << shared;
    }
}

}  // namespace
