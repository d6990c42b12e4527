// The MD5 message digest of RFC 1321, fed in pieces.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu {

class Md5 {
public:
    static constexpr std::size_t kDigestSize = 16;

    Md5();
    void Update(const void* data, std::size_t length);
    // Pads, appends the bit length and writes the digest; the object is then
    // spent (a further Update starts no new digest).
    void Final(unsigned char digest[kDigestSize]);

private:
    void Transform(const unsigned char block[64]);

    std::uint32_t state_[4];
    std::uint64_t bytes_ = 0;  // message length so far, in bytes
    unsigned char pending_[64] = {};
};

}  // namespace zu
