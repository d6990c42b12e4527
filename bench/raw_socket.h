// The raw references' sockets: the operating system's own calls, blocking,
// with no part of the library (its platform layer included) in between.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

using RawSocket = std::intptr_t;
constexpr RawSocket kNoRawSocket = -1;

// A blocking TCP connection to a dotted address, or kNoRawSocket.
RawSocket RawConnect(const std::string& address, std::uint16_t port);
// Byte counts as recv() gives them: 0 the peer closed, -1 an error.
long RawRecv(RawSocket s, void* buffer, std::size_t length);
long RawSend(RawSocket s, const void* data, std::size_t length);
// One select (Windows) or poll (elsewhere): 1 readable, 0 time ran out, -1 error.
int RawWaitReadable(RawSocket s, int ms);
void RawClose(RawSocket s);
// From now on a receive returns -1 at once when nothing has arrived.
bool RawSetNonBlocking(RawSocket s);
// A listening socket on address, port 0: *port gets the one given.
RawSocket RawListen(const std::string& address, std::uint16_t* port);
RawSocket RawAccept(RawSocket listener);

}  // namespace bench
