// Cutting the muxer's output into the pieces a browser takes whole, however
// the bytes arrive.
#include "mp4_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zugw::media {
namespace {

// Builds a box whose size field counts its own header. With large set, the 32-bit size is 1 and
// the real size follows the type in 64 bits: a body of 300 gives 316, written as 00 00 00 00 00 00
// 01 3c.
std::string Box(const std::string& type, size_t body, bool large = false) {
    std::string box;
    const uint64_t size = body + (large ? 16 : 8);
    auto be = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) box += static_cast<char>(v >> (8 * i) & 0xff);
    };
    be(large ? 1 : size, 4);
    box += type;
    if (large) be(size, 8);
    box += std::string(body, 'x');
    return box;
}

// The splits are ascending end offsets, not lengths, and the rest of the bytes follows the last
// one. Pieces are taken only after all input is in, and ok stays false once an Append has failed.
std::vector<std::string> Cut(const std::string& bytes, const std::vector<size_t>& splits, bool* ok) {
    Mp4Pieces pieces;
    *ok = true;
    size_t at = 0;
    auto feed = [&](size_t to) {
        *ok = pieces.Append(reinterpret_cast<const uint8_t*>(bytes.data()) + at, to - at) && *ok;
        at = to;
    };
    for (size_t split : splits) feed(split);
    feed(bytes.size());
    std::vector<std::string> out;
    std::string piece;
    while (pieces.Next(&piece)) out.push_back(piece);
    return out;
}

// The closing 13-byte moof has no mdat yet, so it must not come out as a piece.
TEST(Mp4Pieces, AnInitSegmentThenFragmentsWhereverTheBytesAreCut) {
    const std::string init = Box("ftyp", 12) + Box("moov", 40);
    // The second fragment's mdat carries a 64-bit size, as a large picture's would.
    const std::string first = Box("moof", 20) + Box("mdat", 30);
    const std::string second = Box("moof", 20) + Box("mdat", 300, true);
    const std::string all = init + first + second + Box("moof", 5);  // the last is not complete yet
    const std::vector<std::string> expected{init, first, second};
    bool ok = false;
    EXPECT_EQ(Cut(all, {}, &ok), expected);
    EXPECT_TRUE(ok);
    // The stream is 491 bytes long, so this tries 490 cuts, including those inside a size field or
    // a type.
    for (size_t split = 1; split < all.size(); ++split) {
        EXPECT_EQ(Cut(all, {split}, &ok), expected) << "cut at " << split;
        EXPECT_TRUE(ok) << "cut at " << split;
    }
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < all.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(Cut(all, everyByte, &ok), expected);
    EXPECT_TRUE(ok);
}

// Each case puts a bad header after a good init segment, which must still come out although Append
// reports failure.
TEST(Mp4Pieces, BytesThatAreNoBoxesEndTheStreamAfterTheWholePiecesBefore) {
    const std::string init = Box("ftyp", 4) + Box("moov", 4);
    struct Case {
        const char* what;
        std::string header;
    } cases[] = {
        {"size 0", std::string("\0\0\0\0moof", 8)},
        {"shorter than its header", std::string("\0\0\0\7moof", 8)},
        {"64-bit size shorter than its header", std::string("\0\0\0\1mdat\0\0\0\0\0\0\0\x0f", 16)},
        {"beyond any fragment", std::string("\x40\0\0\0mdat", 8)},
    };
    for (const auto& c : cases) {
        bool ok = true;
        EXPECT_EQ(Cut(init + c.header + std::string(32, 'y'), {}, &ok), std::vector<std::string>{init}) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
}

}  // namespace
}  // namespace zugw::media
