/*
 * Digs the declared picture rate out of the first sequence parameter set in a byte stream.
 * DeclaredFrameRate finds the set, undoes the byte stuffing and passes the payload to FromSps,
 * which walks the fields in order through Bits until it reaches the timing. A read past the end
 * clears a flag that is not set again, so one check at the end of the walk is enough. Later sets
 * are not looked at, even when the first gives no rate.
 */
#include "sim/media/h264_frame_rate.h"

#include <cstdint>
#include <vector>

namespace sim {

namespace {
constexpr int kSps = 7;
constexpr std::size_t kMaxSps = 4096;

// Reads the bits of a NAL unit's payload (emulation prevention removed).
class Bits {
public:
    explicit Bits(std::vector<unsigned char> rbsp) : b_(std::move(rbsp)) {}
    bool ok() const { return ok_; }
    // Takes n bits, at most 32, highest first. Past the end it gives 0 and clears ok_.
    std::uint32_t U(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (at_ >= b_.size() * 8) return ok_ = false, 0;
            v = v << 1 | ((b_[at_ / 8] >> (7 - at_ % 8)) & 1);
            ++at_;
        }
        return v;
    }
    // Counts zeros up to the first 1, then reads as many bits again: 00101 has two zeros and the
    // rest 01, so 3 + 1 = 4. More than 31 zeros would overflow the shift and count as an error.
    std::uint32_t Ue() {
        int zeros = 0;
        while (ok_ && U(1) == 0)
            if (++zeros > 31) return ok_ = false, 0;
        return ok_ ? (1u << zeros) - 1 + U(zeros) : 0;
    }
    // Codes alternate in sign: 1, 2, 3, 4 become 1, -1, 2, -2.
    std::int32_t Se() {
        const std::uint32_t k = Ue();
        return k & 1 ? static_cast<std::int32_t>((k + 1) / 2) : -static_cast<std::int32_t>(k / 2);
    }

private:
    std::vector<unsigned char> b_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The values are thrown away; only the bit position matters. Once next is 0, the remaining entries
// take no bits.
void SkipScalingList(Bits& bits, int size) {
    std::int32_t last = 8, next = 8;
    for (int j = 0; j < size && bits.ok(); ++j) {
        if (next != 0) next = (last + bits.Se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// Unused fields must still be read, because their lengths decide where the timing begins.
double FromSps(Bits b) {
    const std::uint32_t profile = b.U(8);
    b.U(16);  // constraint flags, level
    b.Ue();   // seq_parameter_set_id
    static const std::uint32_t kHigh[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    bool high = false;
    for (std::uint32_t p : kHigh) high = high || p == profile;
    if (high) {
        const std::uint32_t chroma = b.Ue();
        if (chroma == 3) b.U(1);
        b.Ue();
        b.Ue();
        b.U(1);
        if (b.U(1))  // scaling matrices
            for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i)
                if (b.U(1)) SkipScalingList(b, i < 6 ? 16 : 64);
    }
    b.Ue();  // log2_max_frame_num
    const std::uint32_t pocType = b.Ue();
    if (pocType == 0) {
        b.Ue();
    } else if (pocType == 1) {
        b.U(1);
        b.Se();
        b.Se();
        const std::uint32_t cycle = b.Ue();
        if (cycle > 255) return 0;
        for (std::uint32_t i = 0; i < cycle; ++i) b.Se();
    }
    b.Ue();  // max_num_ref_frames
    b.U(1);
    b.Ue();  // width, height in macroblocks
    b.Ue();
    if (!b.U(1)) b.U(1);  // frame_mbs_only, else mb_adaptive_frame_field
    b.U(1);
    if (b.U(1))  // cropping
        for (int i = 0; i < 4; ++i) b.Ue();
    if (!b.U(1)) return 0;  // no video usability information
    if (b.U(1) && b.U(8) == 255) b.U(32);  // aspect ratio, extended
    if (b.U(1)) b.U(1);                    // overscan
    if (b.U(1)) {                          // video signal type
        b.U(4);
        if (b.U(1)) b.U(24);
    }
    if (b.U(1)) {  // chroma location
        b.Ue();
        b.Ue();
    }
    if (!b.U(1)) return 0;  // no timing
    const std::uint32_t tick = b.U(32), scale = b.U(32);
    if (!b.ok() || tick == 0 || scale == 0) return 0;
    // A picture lasts two ticks, so a tick of 1 and a scale of 50 give 25.
    return static_cast<double>(scale) / (2.0 * tick);
}
}  // namespace

double DeclaredFrameRate(const unsigned char* d, std::size_t n) {
    for (std::size_t i = 0; i + 4 < n; ++i) {
        if (!(d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) || (d[i + 3] & 0x1F) != kSps) continue;
        std::vector<unsigned char> rbsp;
        int zeros = 0;
        for (std::size_t k = i + 4; k < n && rbsp.size() < kMaxSps; ++k) {
            if (zeros >= 2 && d[k] == 1) break;  // the next start code
            if (zeros >= 2 && d[k] == 3) {       // emulation prevention
                zeros = 0;
                continue;
            }
            // Counts the zeros just before the next byte, so 00 00 03 01 is stored as 00 00 01.
            zeros = d[k] == 0 ? zeros + 1 : 0;
            rbsp.push_back(d[k]);
        }
        const double rate = FromSps(Bits(std::move(rbsp)));
        // A rate no camera has is a misreading.
        return rate >= 1 && rate <= 240 ? rate : 0;
    }
    return 0;
}

}  // namespace sim
