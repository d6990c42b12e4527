/*
 * Measures the address instead of asking the socket for it. A throwaway receiver on a port the
 * system picks gets one datagram from the caller's socket, and the sender noted on that datagram
 * becomes the result. Whichever step fails, control drops to the common close and the string is
 * still empty.
 */
#include "sim/lan/lan_source.h"

#include "platform/socket_waiter.h"
#include "sim/lan/lan_constants.h"

namespace sim {

std::string SourceSeenFor(plat::SocketHandle s, bool throughGroup) {
    std::uint32_t group = 0, loopback = 0;
    plat::ParseIPv4(kLanGroup, &group);
    plat::ParseIPv4("127.0.0.1", &loopback);
    plat::SocketHandle r = plat::UdpSocket();
    plat::SockAddrV4 at{};
    std::string seen;
    if (r != plat::kInvalidSocket && plat::BindAny(r, 0) == 0 && plat::LocalAddr(r, &at) &&
        (!throughGroup || plat::JoinGroup(r, group) == 0)) {
        // Keeps the port the system gave the receiver and swaps in only the address to send to.
        plat::SockAddrV4 to = at;
        to.addrNbo = throughGroup ? group : loopback;
        const char probe[] = "source?";
        if (plat::SendTo(s, probe, sizeof probe, &to) == static_cast<long>(sizeof probe) &&
            plat::WaitReadyMs(r, 5000, plat::WaitMode::Read) == 1) {
            char buffer[64];
            plat::SockAddrV4 from{};
            long got = 0;
            bool truncated = false;
            if (plat::SocketWaiter::Receive(r, buffer, sizeof buffer, &from, &got, &truncated) ==
                plat::SocketWaiter::Received::Datagram) {
                char text[16];
                plat::FormatIPv4(from.addrNbo, text);
                seen = text;
            }
        }
    }
    if (r != plat::kInvalidSocket) plat::CloseSocket(r);
    return seen;
}

}  // namespace sim
