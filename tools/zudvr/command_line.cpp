/*
 * Builds the command tree from the table and turns the arguments into either a command to run or
 * an exit code. The constructor lets each row's setup function fill its CLI11 subcommand, keeps
 * the runner it returns under that subcommand's address, and then adds the common flags throughout
 * the tree. Parse checks the command words itself before CLI11 sees them, and looks for a mistyped
 * option after CLI11 has refused the line. Both use Closest for their suggestions and UsageError
 * for the message.
 */
#include "command_line.h"

#include <algorithm>

#include "connection.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

namespace {
// Calls itself for each subcommand, so the flags are accepted at every level. It reaches the
// subcommands that exist at the time of the call, so it has to run after they are all added.
void AddEveryCommandFlags(CLI::App& app, const std::string& version) {
    app.set_version_flag("--version", version, "prints the version of zudvr and of the library and exits");
    OutputMode* mode = &Mode();
    app.add_flag_callback("--json", [mode] { mode->json = true; },
                          "prints the result as JSON: one document, or one line per event as it comes for a watch");
    app.add_flag_callback("-q,--quiet", [mode] { mode->quiet = true; },
                          "prints results and errors only: no progress, no notes");
    app.add_flag_callback("-v,--verbose", [mode] { mode->verbose = true; },
                          "also notes each step on standard error (the recorder's type and answer on open)");
    // With a filter, get_subcommands gives the defined subcommands; without one it would give
    // those parsed so far, which is none at this point.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) AddEveryCommandFlags(*sub, version);
}

// The edits that turn one word into the other.
std::size_t Distance(const std::string& a, const std::string& b) {
    // One row of the edit-distance table is enough: after round i, row[j] is the distance from the
    // first i letters of a to the first j of b, and diagonal keeps the value about to be
    // overwritten. A swap costs two edits, so "opne" is 2 away from "open".
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Closest(const std::string& word, const std::vector<std::string>& known) {
    std::string best;
    std::size_t bestDistance = 3;  // further than two edits is no longer a typo
    // A word of three letters or more that begins a known one counts as a single edit, so "sea"
    // suggests "search" although three letters are missing. On a tie the earlier name wins, and
    // the result is empty if nothing is near enough.
    for (const std::string& k : known) {
        const bool prefix = word.size() >= 3 && k.compare(0, word.size(), word) == 0;
        const std::size_t d = prefix ? 1 : Distance(word, k);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// Climbs from the command to the root, putting each name in front; the root itself is written as
// "zudvr".
std::string PathOf(const CLI::App* app) {
    std::string path;
    for (; app && app->get_parent(); app = app->get_parent()) path = " " + app->get_name() + path;
    return "zudvr" + path;
}

std::vector<std::string> CommandNames(const CLI::App* app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// Collects the long names of the command and of all its parents, with their dashes, so that they
// compare directly with words of the command line.
std::vector<std::string> OptionNames(const CLI::App* app) {
    std::vector<std::string> names;
    for (; app; app = app->get_parent()) {
        for (const CLI::Option* o : app->get_options()) {
            for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
        }
    }
    return names;
}

int UsageError(const CLI::App* command, const std::string& message) {
    Complain("%s", message.c_str());
    std::fprintf(stderr, "See '%s --help'.\n", PathOf(command).c_str());
    return kExitUsage;
}
}  // namespace

CommandLine::CommandLine() : app("zudvr: networked video recorders from the command line.", "zudvr") {
    app.set_help_flag("-h,--help", "prints this help and exits");  // the commands take it over
    app.require_subcommand(1);
    for (const CommandRow& row : Commands()) {
        CLI::App* command = app.add_subcommand(row.name);
        // Keyed by address, which holds because the subcommands belong to the app member beside
        // this map.
        runners[command] = row.setup(*command);
    }
    AddEveryCommandFlags(app, VersionText());
    // After the commands, which would take it over otherwise.
    app.footer(CommonFooter());
}

std::optional<int> CommandLine::Parse(int argc, char** argv) {
    // The command words come first, among flags only, so a word that names
    // no command is found before CLI11 calls it something else.
    CLI::App* command = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        const std::vector<std::string> names = CommandNames(command);
        // A command without subcommands ends the search; the words after it are its own arguments,
        // such as a file name.
        if (names.empty()) break;
        if (std::find(names.begin(), names.end(), word) == names.end()) {
            const std::string near = Closest(word, names);
            return UsageError(command, "'" + word + "' is not a command of " + PathOf(command) +
                                           (near.empty() ? std::string() : "; did you mean '" + near + "'?"));
        }
        command = command->get_subcommand(word);
    }
    // The help and version exceptions derive from CLI::ParseError, so they have to be caught
    // before it or they would be reported as usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    } catch (const CLI::ParseError& e) {
        // A mistyped option is the likelier story than whatever CLI11 saw.
        const std::vector<std::string> known = OptionNames(command);
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (word.size() < 3 || word.compare(0, 2, "--") != 0) continue;
            // Cuts off a value: "--chanel=3" is looked up as "--chanel", and "--channel" is then
            // one edit away.
            const std::string name = word.substr(0, word.find('='));
            if (std::find(known.begin(), known.end(), name) != known.end()) continue;
            const std::string near = Closest(name, known);
            return UsageError(command, "unknown option " + name +
                                           (near.empty() ? std::string() : "; did you mean " + near + "?"));
        }
        return UsageError(command, e.what());
    }
    return std::nullopt;
}

}  // namespace zudvr
