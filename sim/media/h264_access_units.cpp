#include "sim/media/h264_access_units.h"

namespace sim {

namespace {
constexpr int kSlice = 1, kIdrSlice = 5, kSei = 6, kSps = 7, kPps = 8, kDelimiter = 9;

// Offset of the next 00 00 01 at or after from (of its leading zero when
// the start code has four bytes), or n.
std::size_t NextStartCode(const unsigned char* d, std::size_t n, std::size_t from) {
    for (std::size_t i = from; i + 3 <= n; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i > from && d[i - 1] == 0 ? i - 1 : i;
    return n;
}
}  // namespace

std::vector<AccessUnit> FindAccessUnits(const unsigned char* d, std::size_t n) {
    std::vector<AccessUnit> units;
    bool picture = false;  // the unit being collected has a slice already
    for (std::size_t at = NextStartCode(d, n, 0); at < n;) {
        std::size_t header = at + (d[at + 2] == 1 ? 3 : 4);
        if (header >= n) break;
        const int type = d[header] & 0x1F;
        const bool slice = type == kSlice || type == kIdrSlice;
        // A slice whose first macroblock is 0 (ue(v) of 0 is a single 1 bit)
        // starts a new picture; so does a delimiter or parameter set after one.
        const bool firstSlice = slice && header + 1 < n && (d[header + 1] & 0x80);
        const bool opens = type == kDelimiter || type == kSps || type == kPps || type == kSei;
        if (units.empty() || (picture && (firstSlice || opens))) {
            AccessUnit u;
            u.offset = units.empty() ? 0 : at;
            units.push_back(u);
            picture = false;
        }
        if (slice) picture = true;
        if (type == kIdrSlice || type == kSps) units.back().key = true;
        at = NextStartCode(d, n, header + 1);
    }
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i].size = (i + 1 < units.size() ? units[i + 1].offset : n) - units[i].offset;
    return units;
}

}  // namespace sim
