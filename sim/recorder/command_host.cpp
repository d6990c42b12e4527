/*
 * Reads numbers of either byte order and NUL-padded text out of a request's raw block, and builds
 * the eight-byte head that opens an answer.
 */
#include "sim/recorder/command_host.h"

namespace sim {

// Offsets are not checked here: the caller keeps o + 3 inside raw.
std::uint32_t Request::BE32(std::size_t o) const {
    return (std::uint32_t(raw[o]) << 24) | (std::uint32_t(raw[o + 1]) << 16) | (std::uint32_t(raw[o + 2]) << 8) |
           raw[o + 3];
}

std::uint32_t Request::LE32(std::size_t o) const {
    return std::uint32_t(raw[o]) | (std::uint32_t(raw[o + 1]) << 8) | (std::uint32_t(raw[o + 2]) << 16) |
           (std::uint32_t(raw[o + 3]) << 24);
}

std::string Request::Text(std::size_t offset, std::size_t width) const {
    const unsigned char* p = raw.data() + offset;
    std::size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::vector<unsigned char> RespHead(std::uint32_t packSize, std::int32_t errorcode) {
    std::vector<unsigned char> v(8);
    for (int i = 0; i < 4; ++i) {
        v[i] = static_cast<unsigned char>(packSize >> (8 * i));
        // Going through unsigned keeps the bit pattern: errorcode -1 becomes FF FF FF FF.
        v[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(errorcode) >> (8 * i));
    }
    return v;
}

}  // namespace sim
