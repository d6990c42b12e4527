// The socket channel of the remote-call stack (one TCP socket and the wait
// limit of its sends) and the critical-section wrappers.
#pragma once
#include <cstdint>

#include "platform/deadline.h"
#include "platform/net.h"
#include "platform/sync.h"

namespace zu::vscp {

// Seconds, then microseconds, as the socket library's time value.
struct WaitLimit {
    std::int32_t seconds;
    std::int32_t microseconds;
};

// 0/0 (or none) means no readiness wait.
inline bool LimitApplies(const WaitLimit* limit) {
    return limit && (limit->seconds != 0 || limit->microseconds != 0);
}

// The limit in milliseconds for the platform's waits: none or 0/0 gives
// plat::Deadline::kForever (no readiness wait of its own), a negative part
// -2 (refused, as the socket library refuses it).
long LimitMs(const WaitLimit* limit);
constexpr long kRefusedLimit = -2;

// Connect time-out of the library, which bounds SocketChannel::Connect.
constexpr long kConnectTimeoutMs = 10000;

struct SocketChannel {
    plat::SocketHandle socket = plat::kInvalidSocket;
    std::int32_t waitSeconds = 0;
    std::int32_t waitMicroseconds = 0;
    int connectError = 0;  // platform error of the last failed connect
    // The whole call's end; every wait of the channel stops there too.
    plat::Deadline deadline = plat::Deadline::Never();

    // A new TCP socket when s is -1, else s; the limit or 0/0.  Always 0.
    std::int32_t Open(plat::SocketHandle s, const WaitLimit* limit);
    // 0 or -1; gives up after kConnectTimeoutMs.  The socket is left
    // non-blocking with Nagle's algorithm off.
    std::int32_t Connect(const plat::SockAddrV4* address, int addressLength);
    // Connect, then SendParts, in as few system calls as the system allows:
    // 0, -1 when the connect failed (as Connect), else SendParts' code.
    std::int32_t ConnectAndSend(const plat::SockAddrV4* address, const plat::ConstBuffer* parts, std::size_t count);
    std::int32_t GetSocket(plat::SocketHandle* out) const;
    // Sends every byte; the wait limit applies to each wait for room, the
    // deadline to all of them.  peer is ignored: on the connected stream
    // sockets of this stack it has no effect.
    std::int32_t Send(const void* data, std::int32_t length, const plat::SockAddrV4* peer, int peerLength);
    // The same for pieces that leave as one gather write.
    std::int32_t SendParts(const plat::ConstBuffer* parts, std::size_t count);
    std::int32_t Close();
};

// Starts the socket library asking for 2.2.  Always 0.
std::int32_t SocketLibraryStartup();

using OsCriticalSection = plat::CriticalSection;
std::int32_t OsCriticalSection_Init(OsCriticalSection** section, void* ignored);
std::int32_t OsCriticalSection_Delete(OsCriticalSection** section);
std::int32_t OsCriticalSection_Enter(OsCriticalSection* section);
std::int32_t OsCriticalSection_Leave(OsCriticalSection* section);

}  // namespace zu::vscp
