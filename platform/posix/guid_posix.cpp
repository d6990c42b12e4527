/*
 * Makes a random GUID from 16 bytes of /dev/urandom, leaving *out untouched on failure.
 */
#include "platform/guid.h"

#include <cstdio>

namespace plat {

bool CreateGuid(Guid* out) {
    unsigned char b[16];
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    if (!f) return false;
    std::size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n != sizeof b) return false;
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
    // High byte first, so the version lands in data3's top four bits: b[6] 0x4A and b[7] 0x12 give
    // 0x4A12.
    out->data1 = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    out->data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    out->data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) out->data4[i] = b[8 + i];
    return true;
}

}  // namespace plat
