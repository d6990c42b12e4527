// What record data by time sends for a channel between two times of a day:
// the part of every file of that channel recorded in the span, in time
// order, and nothing where no file was recorded.  A file's bytes are taken
// as spread evenly over its recording time; a cut through an H.264 file
// moves out to whole pictures, starting at one a decoder can start at.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/recordings/record_catalogue.h"

namespace sim {

struct SpanPiece {
    RecordedFile file;
    std::uint64_t from = 0, to = 0;  // bytes [from, to) of the file
};

// day: the files of one day; from and to in seconds of that day, to not
// included (a span that ends before it begins is empty).
std::vector<SpanPiece> RecordedSpan(const std::vector<RecordedFile>& day, int channel, std::uint32_t from,
                                    std::uint32_t to);

// Drops the pieces' bytes beyond limit in all; returns their length.
std::uint64_t CutToLength(std::vector<SpanPiece>* pieces, std::uint64_t limit);

// Bytes [from, from + n) of a file: its bytes on disk, or its generated
// contents.  False when the file cannot be read that far.
bool ReadFileBytes(const RecordedFile& file, std::uint64_t from, unsigned char* out, std::size_t n);

}  // namespace sim
