/*
 * Makes a greyscale JPEG out of a function that gives the brightness at a point. EncodeGreyJpeg
 * writes the header segments, then codes the picture in blocks of 8 by 8, left to right and top to
 * bottom, through one BitWriter that appends to the same vector. HuffmanTables serves both the
 * table segment and the block coder, so the codes declared and the codes used come from one list.
 * BuiltInPicture supplies shades that differ by channel.
 */
#include "sim/media/jpeg_picture.h"

#include <cmath>
#include <cstdlib>

namespace sim {

namespace {

// One quantiser for every coefficient keeps the tables short; the picture
// is small and smooth, so nothing is lost that a test would see.
constexpr int kQuant = 8;

// Maps the coding order to the row-by-row index in q: entry 2 is 8, the first coefficient of the
// second row.
const unsigned char kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Huffman tables of our own (a JPEG file carries its tables): every DC
// category a 4-bit code, every AC symbol an 8-bit code, assigned in the
// order listed, none of them all ones.
struct Tables {
    std::vector<unsigned char> acSymbols;
    int acCode[256];
    Tables() {
        for (int& c : acCode) c = -1;
        acSymbols.push_back(0x00);  // end of block
        acSymbols.push_back(0xF0);  // sixteen zeros
        for (int run = 0; run < 16; ++run)
            for (int size = 1; size <= 10; ++size) acSymbols.push_back(static_cast<unsigned char>(run << 4 | size));
        // Codes of equal length count up from 0 in list order, so a symbol's index is its code.
        // The 162 symbols end at code 161.
        for (std::size_t i = 0; i < acSymbols.size(); ++i) acCode[acSymbols[i]] = static_cast<int>(i);
    }
};
const Tables& HuffmanTables() {
    static const Tables t;
    return t;
}
constexpr int kDcCategories = 12;

// Collects bits, highest first, and appends each full byte to the caller's vector. End must run
// before anything else is appended, or the last bits are lost.
class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}
    void Put(std::uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc_ = static_cast<unsigned char>(acc_ << 1 | ((bits >> i) & 1));
            if (++count_ == 8) Flush();
        }
    }
    // Pads the last byte with ones, as the format asks.
    void End() {
        while (count_ != 0) Put(1, 1);
    }

private:
    void Flush() {
        out_.push_back(acc_);
        if (acc_ == 0xFF) out_.push_back(0x00);  // a data byte, not a marker
        acc_ = 0;
        count_ = 0;
    }
    std::vector<unsigned char>& out_;
    unsigned char acc_ = 0;
    int count_ = 0;
};

// The number of bits in the magnitude: 0 for 0, 3 for 5 or -5.
int Category(int v) {
    int a = std::abs(v), n = 0;
    while (a) {
        ++n;
        a >>= 1;
    }
    return n;
}
// Negative values are shifted up to start at 0: in category 2, -3 becomes 00 and -2 becomes 01,
// while 2 and 3 stay 10 and 11.
std::uint32_t Amplitude(int v, int category) {
    return static_cast<std::uint32_t>(v >= 0 ? v : v + (1 << category) - 1);
}

void Segment(std::vector<unsigned char>& out, unsigned char marker, const std::vector<unsigned char>& body) {
    out.push_back(0xFF);
    out.push_back(marker);
    // The length counts its own two bytes but not the marker, so the 65-byte quantiser body gives
    // 67.
    const std::size_t n = body.size() + 2;
    out.push_back(static_cast<unsigned char>(n >> 8));
    out.push_back(static_cast<unsigned char>(n));
    out.insert(out.end(), body.begin(), body.end());
}

// Transforms, quantises and codes one block. It asks shade for all 64 points, so a size that is no
// multiple of 8 makes it ask beyond the right or bottom edge.
void Block(const std::function<unsigned char(int, int)>& shade, int bx, int by, int& lastDc, BitWriter& bits) {
    static const double kPi = std::acos(-1.0);
    double f[8][8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) f[y][x] = shade(bx + x, by + y) - 128.0;
    int q[64];
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += f[y][x] * std::cos((2 * x + 1) * u * kPi / 16) * std::cos((2 * y + 1) * v * kPi / 16);
            const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
            q[v * 8 + u] = static_cast<int>(std::lround(0.25 * cu * cv * sum / kQuant));
        }
    const Tables& t = HuffmanTables();
    // Only the change from the previous block's DC value is coded, so lastDc must pass through the
    // blocks in coding order.
    const int diff = q[0] - lastDc;
    lastDc = q[0];
    const int dc = Category(diff);
    bits.Put(static_cast<std::uint32_t>(dc), 4);
    bits.Put(Amplitude(diff, dc), dc);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int c = q[kZigzag[k]];
        if (c == 0) {
            ++run;
            continue;
        }
        // A symbol can carry at most 15 zeros. A run of 35 takes two of these codes and leaves 3
        // for the symbol below.
        for (; run > 15; run -= 16) bits.Put(static_cast<std::uint32_t>(t.acCode[0xF0]), 8);
        const int size = Category(c);
        bits.Put(static_cast<std::uint32_t>(t.acCode[run << 4 | size]), 8);
        bits.Put(Amplitude(c, size), size);
        run = 0;
    }
    // Needed only when zeros trail; a block whose last coefficient is not 0 ends by its count.
    if (run > 0) bits.Put(static_cast<std::uint32_t>(t.acCode[0x00]), 8);
}

}  // namespace

std::vector<unsigned char> EncodeGreyJpeg(int width, int height, const std::function<unsigned char(int, int)>& shade) {
    std::vector<unsigned char> out = {0xFF, 0xD8};
    Segment(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    std::vector<unsigned char> dqt = {0x00};
    dqt.insert(dqt.end(), 64, static_cast<unsigned char>(kQuant));
    Segment(out, 0xDB, dqt);
    Segment(out, 0xC0,
            {8, static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
             static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), 1, 1, 0x11, 0});
    std::vector<unsigned char> dht = {0x00};  // DC table 0: twelve codes of 4 bits
    // Each table lists how many codes there are of each length from 1 to 16, then the symbols in
    // code order.
    for (int len = 1; len <= 16; ++len) dht.push_back(len == 4 ? kDcCategories : 0);
    for (int c = 0; c < kDcCategories; ++c) dht.push_back(static_cast<unsigned char>(c));
    const Tables& t = HuffmanTables();
    dht.push_back(0x10);  // AC table 0: every symbol 8 bits
    for (int len = 1; len <= 16; ++len) dht.push_back(len == 8 ? static_cast<unsigned char>(t.acSymbols.size()) : 0);
    dht.insert(dht.end(), t.acSymbols.begin(), t.acSymbols.end());
    Segment(out, 0xC4, dht);
    Segment(out, 0xDA, {1, 1, 0x00, 0, 63, 0});
    BitWriter bits(out);
    int lastDc = 0;
    for (int by = 0; by < height; by += 8)
        for (int bx = 0; bx < width; bx += 8) Block(shade, bx, by, lastDc, bits);
    bits.End();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<unsigned char> BuiltInPicture(int channel) {
    const int bars = channel + 1;
    return EncodeGreyJpeg(320, 240, [bars](int x, int y) {
        // Channel 0 has one bar and so no step; channel 1 is 48 brighter from x = 160 on. The
        // brightest point is 40 + 159 + 48 = 247, which still fits a byte.
        const int bar = (x * bars / 320) % 2 ? 48 : 0;
        return static_cast<unsigned char>(40 + y * 160 / 240 + bar);
    });
}

}  // namespace sim
