#include <CLI/CLI.hpp>
#include <memory>

#include "command.h"
#include "connection.h"
#include "json_writer.h"
#include "open_device.h"
#include "output.h"

namespace zudvr {

namespace {
struct OpenOptions {
    Connection connection;
    bool json = false;
};
}  // namespace

Runner SetupOpen(CLI::App& command) {
    command.description("opens a recorder and prints its device type, sub-type and answer to the password check");
    auto o = std::make_shared<OpenOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_flag("--json", o->json, "prints the outcome as one JSON object");
    return [o] {
        Opened opened;
        if (int code = OpenFromConnection(o->connection, &opened)) return code;
        if (o->json) {
            JsonWriter json(Results());
            json.BeginObject();
            WriteOpened(json, opened);
            json.EndObject().Finish();
        } else {
            PrintOpened(Results(), opened);
        }
        ZU_DVR_NET_Close_Device(opened.device);
        return 0;
    };
}

}  // namespace zudvr
