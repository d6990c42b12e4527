/*
 * Includes commands.def twice, first to declare each setup function and then to list it with its
 * name, so one row there is enough to add a command to the table.
 */
#include <string>

#include "ZuDvrNet.h"
#include "command.h"

namespace zudvr {

#define ZUDVR_COMMAND(name, setup) Runner setup(CLI::App& command);
#include "commands.def"
#undef ZUDVR_COMMAND

const std::vector<CommandRow>& Commands() {
    static const std::vector<CommandRow> table = {
#define ZUDVR_COMMAND(name, setup) {name, &setup},
#include "commands.def"
#undef ZUDVR_COMMAND
    };
    return table;
}

std::string VersionText() {
    return std::string("zudvr ") + ZUDVR_VERSION + " (library " + ZU_DVR_NET_GetSDKVersion() +
           ", remote configuration " + ZU_DVR_NET_GetSRDKVersion() + ")";
}

}  // namespace zudvr
