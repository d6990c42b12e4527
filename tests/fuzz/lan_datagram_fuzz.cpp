// The LAN datagram acceptance on any bytes of any length up to 64 KiB: the
// input is received as the listener receives it (the head of it in a zeroed
// 1,024-byte buffer, cut when longer), judged against the rule stated here
// independently, and an accepted one gets its sender's address written in,
// which must change nothing beyond the address text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/net.h"
#include "sdk/lan/lan_datagram.h"

namespace {
constexpr std::size_t kBuffer = 1024;
constexpr std::size_t kMaxInput = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    std::uint8_t buffer[kBuffer] = {};
    std::size_t received = size < kBuffer ? size : kBuffer;
    if (received) std::memcpy(buffer, data, received);
    bool truncated = size > kBuffer;

    bool accepted = zu::lan::IsAcceptedDatagram(buffer, received, truncated);
    bool expected = size >= 80 && data[4] == 0x24 && data[5] == 0x43 && data[6] == 0x40 && data[7] == 0x03;
    if (accepted != expected) std::abort();
    // A length beyond the buffer is never taken at its word.
    if (zu::lan::IsAcceptedDatagram(buffer, kBuffer + 1 + size, truncated)) std::abort();
    if (!accepted) return 0;

    // The sender: taken from the input's last bytes, so every address shape comes up.
    plat::SockAddrV4 from{};
    from.family = 2;
    std::memcpy(&from.addrNbo, data + size - 4, 4);
    std::uint8_t before[kBuffer];
    std::memcpy(before, buffer, kBuffer);
    zu::lan::WriteSenderAddress(buffer, from);
    std::size_t text = std::strlen(reinterpret_cast<const char*>(buffer) + 8);
    if (text < 7 || text > 15) std::abort();
    for (std::size_t i = 0; i < kBuffer; ++i) {
        if ((i < 8 || i > 8 + text) && buffer[i] != before[i]) std::abort();
    }
    return 0;
}
