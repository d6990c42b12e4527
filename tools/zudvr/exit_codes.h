// The exit codes of zudvr: each tells a kind of failure apart, so that a
// script can react to it.  The help and the manual page list them from here.
#pragma once
#include <string>

namespace zudvr {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2,
    kExitConnect = 3,
    kExitRefused = 4,
    kExitRecorder = 5,
    kExitLost = 6,
};

// The table as text for the help.
std::string ExitCodesHelp();

}  // namespace zudvr
