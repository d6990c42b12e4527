// Which received datagrams reach the application, and what they carry then.
// Pure functions, so the rule can be exercised with any bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/net.h"
#include "sdk/lan/lan_wire.h"

namespace zu {
namespace lan {

// received: the bytes in buffer (at most its size); truncated: the datagram
// was longer than the buffer, which then holds its head.
bool IsAcceptedDatagram(const std::uint8_t* buffer, std::size_t received, bool truncated);

// Writes the sender's dotted address and its NUL from the sender offset on;
// every other byte is left as it came.
void WriteSenderAddress(std::uint8_t (&buffer)[kBufferSize], const plat::SockAddrV4& from);

}  // namespace lan
}  // namespace zu
