/*
 * Turns a time span of one channel into byte ranges of its recorded files. RecordedSpan picks and
 * sorts the files, scales each overlap to bytes and lets AlignToPictures widen it; CutToLength
 * then trims the list to a total length. ReadFileBytes supplies the bytes that the alignment
 * scans.
 */
#include "sim/recordings/record_span.h"

#include <algorithm>
#include <fstream>

#include "sim/media/h264_access_units.h"

namespace sim {

namespace {
// A recording is read whole to find its pictures; larger ones are cut by
// time alone.
constexpr std::uint64_t kMaxScanned = 64u << 20;

// Moves the piece's start back to the last key unit at or before it (byte 0 when there is none)
// and its end on to the next unit, or to the file's end. A generated, oversized or unreadable
// file, or one without units, keeps its cut by time.
void AlignToPictures(const RecordedFile& f, SpanPiece* piece) {
    if (f.path.empty() || f.size > kMaxScanned) return;
    std::vector<unsigned char> bytes(f.size);
    if (!ReadFileBytes(f, 0, bytes.data(), bytes.size())) return;
    const std::vector<AccessUnit> units = FindAccessUnits(bytes.data(), bytes.size());
    if (units.empty()) return;
    std::uint64_t from = 0, to = f.size;
    for (const AccessUnit& u : units) {
        if (u.offset <= piece->from && u.key) from = u.offset;
        if (u.offset >= piece->to) {
            to = u.offset;
            break;
        }
    }
    piece->from = from;
    piece->to = std::max(to, from);
}
}  // namespace

std::vector<SpanPiece> RecordedSpan(const std::vector<RecordedFile>& day, int channel, std::uint32_t from,
                                    std::uint32_t to) {
    std::vector<RecordedFile> files;
    for (const RecordedFile& f : day)
        if (f.channel == channel) files.push_back(f);
    std::stable_sort(files.begin(), files.end(), [](const RecordedFile& a, const RecordedFile& b) {
        return a.start.Seconds() < b.start.Seconds();
    });
    std::vector<SpanPiece> pieces;
    for (const RecordedFile& f : files) {
        const std::uint32_t start = f.start.Seconds(), end = f.end.Seconds() + 1;  // end not included
        const std::uint32_t lo = std::max(from, start), hi = std::min(to, end);
        if (lo >= hi || f.size == 0) continue;
        SpanPiece p;
        p.file = f;
        const std::uint64_t length = end - start;
        // A span from 10:10:00 in a file of 10:00:00 to 10:29:59 skips 600 of 1800 seconds, so a
        // third of the bytes. The product needs 64 bits.
        p.from = std::uint64_t(f.size) * (lo - start) / length;
        p.to = std::uint64_t(f.size) * (hi - start) / length;
        AlignToPictures(f, &p);
        if (p.to > p.from) pieces.push_back(p);
    }
    return pieces;
}

// With pieces of 100 and 50 bytes and a limit of 120, the second keeps 20 bytes; a limit of 0
// leaves no pieces.
std::uint64_t CutToLength(std::vector<SpanPiece>* pieces, std::uint64_t limit) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < pieces->size(); ++i) {
        SpanPiece& p = (*pieces)[i];
        p.to = std::min(p.to, p.from + (limit - total));
        total += p.to - p.from;
        if (total == limit) {
            pieces->resize(p.to > p.from ? i + 1 : i);
            break;
        }
    }
    return total;
}

bool ReadFileBytes(const RecordedFile& file, std::uint64_t from, unsigned char* out, std::size_t n) {
    if (file.path.empty()) {
        RecordCatalogue::Fill(file.name, from, out, n);
        return true;
    }
    std::ifstream in(file.path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in.gcount() == static_cast<std::streamsize>(n);
}

}  // namespace sim
