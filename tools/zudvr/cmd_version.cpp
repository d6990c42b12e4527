#include <CLI/CLI.hpp>

#include "command.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

Runner SetupVersion(CLI::App& command) {
    command.description("prints the version of zudvr, of the library and of its remote-configuration interface");
    return [] {
        std::fprintf(Results(), "%s\n", VersionText().c_str());
        return kExitOk;
    };
}

}  // namespace zudvr
