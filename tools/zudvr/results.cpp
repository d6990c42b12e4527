/*
 * Translates result codes into message text and into zudvr's exit codes. The general pair,
 * DescribeResult and ExitForResult, covers library codes and the recorder's own answers; the
 * remote pair handles -1 first and hands every other code to the general one.
 */
#include "results.h"

#include <cstdio>

#include "ZuDvrNet.h"

namespace zudvr {

namespace {
constexpr std::int32_t kRemoteNoConnection = -1;
}  // namespace

std::string DescribeResult(std::int32_t code) {
    char text[192];
    // A null name marks a code the library does not know, which is then shown as a plain number.
    if (const char* name = ZuResultName(code))
        std::snprintf(text, sizeof text, "%s (0x%08X): %s", name, static_cast<unsigned>(code), ZuResultText(code));
    else
        std::snprintf(text, sizeof text, "%d (0x%08X), the recorder's own answer", static_cast<int>(code),
                      static_cast<unsigned>(code));
    return text;
}

std::string DescribeRemoteResult(std::int32_t code, const std::string& address, int port) {
    if (code != kRemoteNoConnection) return DescribeResult(code);
    return "no connection to " + address + ":" + std::to_string(port) +
           " (nothing accepted it; remote configuration is on port 8000 unless --port says otherwise)";
}

ExitCode ExitForResult(std::int32_t code) {
    switch (code) {
        case ZU_OK:
            return kExitOk;
        case ERR_INVALID_ARG:
        case ERR_BAD_ADDRESS:
            return kExitUsage;
        case ERR_NO_CONTROL_SOCKET:
        case ERR_CONNECT_PROBE:
        case ERR_CONNECT:
        case ERR_SEND:
        case ERR_RESOLVE:
        case ERR_RECEIVE:
        case ERR_VSCP_RECV_TIMEOUT:
        case ERR_VSCP_RECV_FAILED:
        case ERR_SOCK_SEND_TIMEOUT:
        case ERR_SOCK_SEND_FAILED:
            return kExitConnect;
        // These three are failures on this computer, so they are kept apart from the connection
        // errors above.
        case ERR_NO_RESOURCES:
        case ERR_THREAD_START:
        case ERR_FILE_OPEN:
            return kExitFailure;
        // Codes not listed, including answers of the recorder's own, count as the recorder's. A
        // new library code lands here too until it gets a case.
        default:
            return kExitRecorder;
    }
}

ExitCode ExitForRemoteCall(std::int32_t code) {
    // The test has to come first, because the general function has no case that treats -1 as a
    // connection failure.
    return code == kRemoteNoConnection ? kExitConnect : ExitForResult(code);
}

}  // namespace zudvr
