// The command line of zudvr-gateway.
#pragma once
#include <string>

#include "config/shard.h"

namespace zugw {

struct Options {
    std::string config;
    bool checkConfig = false;
    Shard shard;
    std::string httpListen, rtspListen;  // override the file's: one file for several instances
};

// 0: run; otherwise the exit code (help, version, or a usage error, which
// has been printed).
int ParseOptions(int argc, char** argv, Options* out, bool* exitNow);
const char* HelpText();

}  // namespace zugw
