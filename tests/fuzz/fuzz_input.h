// Helpers of the harnesses: a little-endian word, a cutter that hands the input out in pieces of
// sizes the input itself chooses, and the loop that feeds a reader from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// The harnesses' own reading of a little-endian word, apart from the
// library's, to check what a reader took.
inline std::uint32_t LE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

class Pieces {
public:
    // The first byte chooses the piece sizes; the rest is the data.
    Pieces(const std::uint8_t* data, std::size_t size)
        : state_(size ? data[0] * 2654435761u + 1 : 1), data_(size ? data + 1 : data), left_(size ? size - 1 : 0) {}
    bool Empty() const { return left_ == 0; }
    // Up to want bytes (at least 1 while data is left).
    std::size_t Take(std::size_t want, const std::uint8_t** at) {
        state_ = state_ * 1103515245u + 12345u;
        std::size_t n = 1 + (state_ >> 16) % 61;
        if ((state_ >> 8) & 1) n = want;
        if (n > want) n = want;
        if (n > left_) n = left_;
        *at = data_;
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    std::uint32_t state_;
    const std::uint8_t* data_;
    std::size_t left_;
};

// Feeds a reader of the Missing/Next/Got kind from the pieces until it has
// decided (Got returned something else than more) or the input ends.
template <typename Reader, typename Step>
Step Feed(Pieces& in, Reader& reader, Step more) {
    Step step = more;
    while (step == more && !in.Empty()) {
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(reader.Missing(), &at);
        std::memcpy(reader.Next(), at, n);
        step = reader.Got(n);
    }
    return step;
}

}  // namespace fuzz
