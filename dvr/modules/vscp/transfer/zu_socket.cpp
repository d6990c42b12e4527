#include "dvr/modules/vscp/transfer/zu_socket.h"

#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {

std::int32_t ZU_SOCKET_Recv(plat::SocketHandle s, const WaitLimit* limit, void* buffer, std::int32_t size,
                            plat::SockAddrV4* sender) {
    if (s == plat::kInvalidSocket || !buffer) return ERR_VSCP_NULL_ARG;
    if (size <= 0) return 0;
    if (sender) std::memset(sender, 0, sizeof *sender);
    auto* p = static_cast<unsigned char*>(buffer);
    std::int32_t got = 0;
    while (got < size) {
        if (LimitApplies(limit)) {
            int w = WaitWithLimit(s, *limit, plat::WaitMode::Read);
            if (w == 0) {
                VscpTrace("TRANS", 2, "recv wait ran out, %d of %d bytes\n", got, size);
                return ERR_VSCP_RECV_TIMEOUT;
            }
            if (w < 0) {
                VscpTrace("TRANS", 2, "recv wait failed\n");
                return ERR_VSCP_RECV_FAILED;
            }
        }
        long n = plat::Recv(s, p + got, static_cast<std::size_t>(size - got));
        if (n <= 0) {
            VscpTrace("TRANS", 2, "recv ended: %ld, %d of %d bytes\n", n, got, size);
            return ERR_VSCP_RECV_FAILED;
        }
        got += static_cast<std::int32_t>(n);
    }
    return 0;
}

}  // namespace zu::vscp
