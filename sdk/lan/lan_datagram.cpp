/*
 * Checks a datagram by length and mark, and writes its sender's address into the buffer as text.
 */
#include "sdk/lan/lan_datagram.h"

#include <cstring>

namespace zu {
namespace lan {

bool IsAcceptedDatagram(const std::uint8_t* buffer, std::size_t received, bool truncated) {
    if (!buffer || received > kBufferSize) return false;
    if (received < kMinLength && !truncated) return false;
    // A cut datagram fills the buffer; anything less cannot hold the mark.
    if (received < kMarkOffset + 4) return false;
    const std::uint8_t* m = buffer + kMarkOffset;
    // Built from single bytes, lowest first, so neither host byte order nor buffer alignment
    // matters.
    std::uint32_t mark = std::uint32_t(m[0]) | std::uint32_t(m[1]) << 8 | std::uint32_t(m[2]) << 16 |
                         std::uint32_t(m[3]) << 24;
    return mark == kMark;
}

void WriteSenderAddress(std::uint8_t (&buffer)[kBufferSize], const plat::SockAddrV4& from) {
    char text[kSenderTextSize] = {};
    plat::FormatIPv4(from.addrNbo, text);
    // Guarantees a terminator, so strlen below stays within text whatever the formatter wrote.
    text[kSenderTextSize - 1] = '\0';
    std::memcpy(buffer + kSenderOffset, text, std::strlen(text) + 1);
}

}  // namespace lan
}  // namespace zu
