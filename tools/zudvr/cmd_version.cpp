/*
 * Prints the versions of the tool, the library and its remote-configuration interface, as the line
 * VersionText builds or as three JSON fields; it opens no recorder.
 */
#include <CLI/CLI.hpp>

#include "ZuDvrNet.h"
#include "command.h"
#include "json_writer.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

Runner SetupVersion(CLI::App& command) {
    command.description("prints the version of zudvr, of the library and of its remote-configuration interface");
    return [] {
        EmitResult(VersionText(), [](JsonWriter& j) {
            j.Field("zudvr", ZUDVR_VERSION).Field("library", ZU_DVR_NET_GetSDKVersion());
            j.Field("remoteConfiguration", ZU_DVR_NET_GetSRDKVersion());
        });
        return kExitOk;
    };
}

}  // namespace zudvr
