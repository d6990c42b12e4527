#include <CLI/CLI.hpp>
#include <memory>

#include "command.h"
#include "connection.h"
#include "open_device.h"

namespace zudvr {

Runner SetupOpen(CLI::App& command) {
    command.description("opens a recorder and prints its device type, sub-type and answer to the password check");
    auto c = std::make_shared<Connection>();
    AddConnectionOptions(command, c.get(), 0);
    return [c] {
        Endpoint e;
        if (int code = PrepareEndpoint(*c, &e)) return code;
        Opened opened = OpenAndReport(e.address, c->port, c->user, e.password);
        if (!opened.device) return opened.exitCode;
        ZU_DVR_NET_Close_Device(opened.device);
        return 0;
    };
}

}  // namespace zudvr
