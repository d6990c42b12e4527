/*
 * Declares the shared connection options on a CLI11 command and later turns the parsed values into
 * an endpoint. AddConnectionOptions binds them to the caller's Connection, parsing fills it, and
 * PrepareEndpoint then resolves the host and obtains the password. That Connection must therefore
 * outlive the parse.
 */
#include "connection.h"

#include <CLI/CLI.hpp>

#include "ZuDvrNet.h"
#include "exit_codes.h"
#include "output.h"
#include "password.h"
#include "results.h"

namespace zudvr {

std::string CommonFooter() {
    return std::string("The password comes from --password, else from the environment variable ") +
           kPasswordVariable +
           ", else from a prompt without echo on a terminal, else from the first line of standard input; it is "
           "never printed.  Results go to standard output, messages to standard error.\n\n" +
           ExitCodesHelp();
}

void AddConnectionOptions(CLI::App& command, Connection* c, int defaultPort, bool required, const std::string& note) {
    command.footer((note.empty() ? std::string() : note + "\n\n") + CommonFooter());
    auto* host = command.add_option("--host", c->host, "the recorder: a host name or a dotted IPv4 address");
    auto* port = command.add_option("--port", c->port, "its TCP port")->check(CLI::Range(1, 65535));
    auto* user = command.add_option("--user", c->user, "the user to log in as");
    command.add_option_function<std::string>(
        "--password",
        [c](const std::string& p) {
            c->password = p;
            // Tells an empty --password from one that was not given.
            c->passwordGiven = true;
        },
        "the password (seen by other users of this machine; prefer " + std::string(kPasswordVariable) +
            " or the prompt)");
    // A nonzero default is stored and shown in the help, so the port is required only without one.
    if (defaultPort) {
        c->port = defaultPort;
        port->capture_default_str();
    } else if (required) {
        port->required();
    }
    if (required) {
        host->required();
        user->required();
    }
}

int PrepareEndpoint(const Connection& c, Endpoint* e) {
    // Needed when the options were added as not required, since parsing then accepts their
    // absence.
    if (c.host.empty() || c.user.empty() || c.port == 0) {
        Complain("--host and --user are needed (or --sim for the embedded recorder)");
        return kExitUsage;
    }
    char dotted[65] = {};
    const ZuResult r = ZU_DVR_NET_GetHostByName(c.host.c_str(), dotted);
    if (r != 0) {
        Complain("host %s: %s", c.host.c_str(), DescribeResult(r).c_str());
        return ExitForResult(r);
    }
    e->address = dotted;
    // Runs last, so a host that does not resolve fails before any password is asked for.
    return ObtainPassword(c, &e->password);
}

}  // namespace zudvr
