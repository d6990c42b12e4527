// Socket helpers of the streaming operations.  Their sockets stay in
// non-blocking mode, so a receive returns what has arrived after one wait.
// Each takes the end of the operation it serves (Never() for a stream that
// runs until it is stopped); no wait lasts past it.
#pragma once
#include <cstdint>

#include "platform/deadline.h"
#include "platform/net.h"

namespace zu {

constexpr long kTcpWaitSeconds = 10;

// A connected socket (Nagle's algorithm off), or kInvalidSocket; 10 s limit.
plat::SocketHandle Tcp_Connect(const char* address, std::int32_t port,
                               const plat::Deadline& deadline = plat::Deadline::Never());
// True when every byte went out; each wait for room is limited to 10 s.
bool Tcp_Send(plat::SocketHandle s, const void* data, std::int32_t length,
              const plat::Deadline& deadline = plat::Deadline::Never());
// Waits up to waitMs (10 s) for data, then reads what is there, up to
// *length bytes.  False (and *length 0) when nothing came; true with
// *length 0 when the peer has closed the connection.
bool Tcp_Recv(plat::SocketHandle s, void* buffer, std::int32_t* length,
              const plat::Deadline& deadline = plat::Deadline::Never(), long waitMs = kTcpWaitSeconds * 1000);
// Shuts a socket down in both directions and closes it.
void Tcp_Close(plat::SocketHandle s);

}  // namespace zu
