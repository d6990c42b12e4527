// zudvr config list | get NAME | set NAME: every remote-configuration
// function by its exported name, as an application calls it.
#include <CLI/CLI.hpp>
#include <memory>

#include "command.h"
#include "config_calls.h"
#include "connection.h"
#include "exit_codes.h"
#include "output.h"
#include "sim/configuration/config_store.h"
#include "sim/server/mctp_server.h"

namespace zudvr {

namespace {

constexpr int kConfigPort = 8000;
constexpr const char* kCredentialsNote =
    "Remote configuration reaches the recorder on TCP port 8000 (or --port) of the host.  It sends no "
    "credentials on the wire: the user and password are asked for as by every command and kept by the library, "
    "but no request carries them.";

// One object serves both get and set, since exactly one subcommand runs; each fills only the
// request fields its own options name.
struct ConfigOptions {
    Connection connection;
    bool sim = false;
    std::string function;
    ConfigRequest request;
};

// Carries out one get or set and returns the exit code. The function name, its direction and the
// output choice are checked first, so a usage mistake is reported before a password is asked for
// or a connection prepared.
int RunCall(ConfigOptions& o, bool get) {
    const ConfigFunction* f = FindConfigFunction(o.function);
    if (!f) {
        Complain("no function %s (see zudvr config list)", o.function.c_str());
        return kExitUsage;
    }
    if (get != IsGetFunction(*f)) {
        Complain("%s is not a %s function (try config %s)", f->name, get ? "get" : "set", get ? "set" : "get");
        return kExitUsage;
    }

    // The blocks and the JSON result would otherwise be mixed in one stream.
    if (Mode().json && o.request.out == "-") {
        Complain("--out - carries the blocks on standard output; --json cannot share it");
        return kExitUsage;
    }

    // An embedded recorder for trying the commands out, on loopback only; it
    // checks no password, so none is asked for.
    std::unique_ptr<sim::ConfigStore> store;
    // Declared after store, so on every return the server is destroyed before the store attached
    // to it.
    std::unique_ptr<sim::MctpServer> server;
    Endpoint e;
    if (o.sim) {
        store = std::make_unique<sim::ConfigStore>();
        server = std::make_unique<sim::MctpServer>();
        if (!server->Start(0)) {
            Complain("cannot start the simulator");
            return kExitFailure;
        }
        store->Attach(*server);
        e.address = server->Address();
        // The simulator's port is known only after Start, so it is read back here and replaces the
        // default in the options; the open call and the request below then use the same number.
        o.connection.port = server->Port();
        if (o.connection.user.empty()) o.connection.user = "admin";
    } else if (int code = PrepareEndpoint(o.connection, &e)) {
        // A non-zero code from PrepareEndpoint becomes the exit code; zero goes on with e filled
        // in.
        return code;
    }

    DeviceHandle h =
        ZU_SRDK_Open_Device(e.address.c_str(), o.connection.port, o.connection.user.c_str(), e.password.c_str(), 0);
    if (!h) {
        Complain("cannot prepare remote configuration of %s:%d", e.address.c_str(), o.connection.port);
        return kExitFailure;
    }
    o.request.address = e.address;
    o.request.port = o.connection.port;
    // The code is held back so that the handle is closed while the simulator is still running, and
    // the simulator stopped after it.
    const int code = get ? ConfigGet(h, *f, o.request) : ConfigSet(h, *f, o.request);
    ZU_SRDK_Close_Device(h);
    if (server) server->Stop();
    return code;
}

// Adds the options that get and set have in common. The connection options must be added before
// --sim, because excludes looks up --host and --port by name among the options already present and
// throws when one is missing.
void AddCallOptions(CLI::App& call, ConfigOptions* o) {
    call.add_option("NAME", o->function, "the function's exported name (see zudvr config list)")->required();
    AddConnectionOptions(call, &o->connection, kConfigPort, false, kCredentialsNote);
    call.add_flag("--sim", o->sim, "runs against an embedded configuration simulator on loopback instead")
        ->excludes("--host")
        ->excludes("--port");
    call.add_option("--index", o->request.index, "the channel, disk or entry an indexed function is about")
        ->capture_default_str();
    call.add_option("--netdev", o->request.netdev, "the network device of the functions that take one (eth0)");
}

}  // namespace

Runner SetupConfig(CLI::App& command) {
    command.description("reads and writes the recorder's settings through the remote-configuration functions");
    command.footer(kCredentialsNote);
    // Exactly one of list, get and set must be given, which the Runner relies on when it treats
    // neither list nor get as set.
    command.require_subcommand(1);
    auto o = std::make_shared<ConfigOptions>();

    CLI::App* list = command.add_subcommand("list", "lists every function with its shape and block size");

    CLI::App* get = command.add_subcommand("get", "calls a get function and prints (or writes) what it returns");
    AddCallOptions(*get, o.get());
    get->add_option("--count", o->request.count, "how many entries an array function may return")
        ->capture_default_str();
    get->add_option("--out", o->request.out,
                    "writes the returned blocks to this file (- for standard output), as config set --file takes them");

    CLI::App* set = command.add_subcommand("set", "calls a set function with blocks from a file or a value");
    AddCallOptions(*set, o.get());
    set->add_option("--file", o->request.file, "the argument blocks: a file as config get --out wrote it")
        ->check(CLI::ExistingFile);
    // A callback instead of a plain binding, so that haveValue records that the option was given:
    // --value 0 then differs from no --value at all.
    set->add_option_function<std::int32_t>(
        "--value",
        [o](std::int32_t v) {
            o->request.value = v;
            o->request.haveValue = true;
        },
        "the number of the functions that take one (a port, an entry to delete)");

    // The subcommand pointers belong to command, which must therefore outlive the Runner. The
    // captured o keeps alive the options they were bound to.
    return [o, list, get] {
        // The list needs no recorder, so it returns before any connection work.
        if (list->parsed()) return ConfigList();
        return RunCall(*o, get->parsed());
    };
}

}  // namespace zudvr
