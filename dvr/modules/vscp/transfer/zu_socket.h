// Exact-length receive of the remote-call stack.
#pragma once
#include <cstdint>

#include "dvr/modules/osadpt/zu_csocket.h"

namespace zu::vscp {

// Reads exactly size bytes into buffer; each readiness wait is bounded by the
// limit (none or 0/0: no limit of its own) and all of them by the deadline.
// sender, when given, is zero-filled: on the stream sockets of this stack the
// sender is the connected peer.
std::int32_t ZU_SOCKET_Recv(plat::SocketHandle s, const WaitLimit* limit, void* buffer, std::int32_t size,
                            plat::SockAddrV4* sender, const plat::Deadline& deadline = plat::Deadline::Never());

}  // namespace zu::vscp
