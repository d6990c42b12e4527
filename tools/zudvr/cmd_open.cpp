/*
 * Opens the recorder that the target options name and reports what opening it learned, as a JSON
 * object or as text. A failed open ends the command with the code from RecorderTarget::Open,
 * before either form is written.
 */
#include <CLI/CLI.hpp>
#include <memory>

#include "command.h"
#include "json_writer.h"
#include "open_device.h"
#include "output.h"
#include "recorder_target.h"

namespace zudvr {

Runner SetupOpen(CLI::App& command) {
    command.description("opens a recorder and prints its device type, sub-type and answer to the password check");
    // Shared with the returned function, since the parser fills these fields after SetupOpen has
    // returned.
    auto o = std::make_shared<TargetOptions>();
    AddTargetOptions(command, o.get());
    return [o] {
        RecorderTarget target;
        if (int code = target.Open(*o)) return code;
        if (Mode().json) {
            JsonWriter json(Results());
            json.BeginObject();
            WriteOpened(json, target.Report());
            json.EndObject().Finish();
        } else {
            PrintOpened(Results(), target.Report());
        }
        return 0;
    };
}

}  // namespace zudvr
