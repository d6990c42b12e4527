// Command line of zudvr.
#pragma once
#include <string>
#include <vector>

namespace zudvr {

struct Options {
    std::string command;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;  // from --password; see ObtainPassword for the others
    bool passwordGiven = false;
    std::vector<int> channels;
    double seconds = 2.0;
    std::string out;
};

// False with a message for a command line that cannot be used.
bool ParseArgs(int argc, char** argv, Options* options, std::string* error);
void PrintUsage();

}  // namespace zudvr
