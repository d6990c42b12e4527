// The library's result codes in zudvr's messages and exit codes.
#pragma once
#include <cstdint>
#include <string>

#include "exit_codes.h"

namespace zudvr {

// "ERR_CONNECT (0x80010003): the connection ... could not be made", or the
// number for a code of the recorder's own.
std::string DescribeResult(std::int32_t code);

// The same for a remote-configuration call, whose client gives -1 for a
// connection it could not make: "no connection to HOST:PORT".
std::string DescribeRemoteResult(std::int32_t code, const std::string& address, int port);

// The exit code for a request that failed with code.
ExitCode ExitForResult(std::int32_t code);
// The same for a remote-configuration call.
ExitCode ExitForRemoteCall(std::int32_t code);

}  // namespace zudvr
