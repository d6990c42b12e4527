/*
 * Collects an exact number of bytes from a source that may deliver them piecemeal. ZU_SOCKET_Recv
 * checks its arguments, turns the limit into milliseconds and wraps the socket as a source;
 * ZU_SOCKET_RecvFrom then loops, and works alike on any other ByteSource.
 */
#include "dvr/modules/vscp/transfer/zu_socket.h"

#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {

std::int32_t ZU_SOCKET_RecvFrom(ByteSource& source, void* buffer, std::int32_t size) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::int32_t got = 0;
    while (got < size) {
        std::size_t n = 0;
        // Each pass may wait anew, so a socket's limit bounds one piece, not the whole: ten pieces
        // under a 1000 ms limit can take nearly ten seconds unless the deadline comes first.
        plat::IoOutcome o = source.Some(p + got, static_cast<std::size_t>(size - got), &n);
        if (o == plat::IoOutcome::TimedOut) {
            VscpTrace("TRANS", 2, "recv wait ran out, %d of %d bytes\n", got, size);
            return ERR_VSCP_RECV_TIMEOUT;
        }
        if (o != plat::IoOutcome::Done) {
            VscpTrace("TRANS", 2, "recv ended, %d of %d bytes\n", got, size);
            return ERR_VSCP_RECV_FAILED;
        }
        got += static_cast<std::int32_t>(n);
    }
    return 0;
}

std::int32_t ZU_SOCKET_Recv(plat::SocketHandle s, const WaitLimit* limit, void* buffer, std::int32_t size,
                            plat::SockAddrV4* sender, const plat::Deadline& deadline) {
    if (s == plat::kInvalidSocket || !buffer) return ERR_VSCP_NULL_ARG;
    if (size <= 0) return 0;
    if (sender) std::memset(sender, 0, sizeof *sender);
    const long waitMs = LimitMs(limit);
    if (waitMs == kRefusedLimit) return ERR_VSCP_RECV_FAILED;
    SocketSource source(s, waitMs, deadline);
    return ZU_SOCKET_RecvFrom(source, buffer, size);
}

}  // namespace zu::vscp
