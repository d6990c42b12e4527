// The recorder a command talks to: --host, --port, --user and the password,
// with the same options, rules and messages for every command.
#pragma once
#include <string>

namespace CLI {
class App;
}

namespace zudvr {

struct Connection {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;  // from --password
    bool passwordGiven = false;
    bool stdinIsData = false;  // standard input carries the command's data, not a password
};

// The binary protocol's usual port, --port's default.
constexpr int kMediaPort = 5000;

// defaultPort 0: --port is required.  required false: the command checks
// --host and --user itself (a command that can run without a recorder).
// The command's help ends with note, the password rules and the exit codes.
void AddConnectionOptions(CLI::App& command, Connection* connection, int defaultPort = kMediaPort,
                          bool required = true,
                          const std::string& note = std::string());

// Where the password comes from, where output goes, the exit codes.
std::string CommonFooter();

// What a command needs to open the recorder: the host as a dotted address
// (host names resolved) and the password.
struct Endpoint {
    std::string address;
    std::string password;
};

// 0, or the exit code after a message on standard error.
int PrepareEndpoint(const Connection& connection, Endpoint* endpoint);

}  // namespace zudvr
