// The record file search on the wire: the request of command 9 and the
// record count of its answer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "ZuDvrNet.h"

namespace zu {

constexpr std::size_t kRecordFileInfoSize = 148;
static_assert(sizeof(RecordFileInfo) == kRecordFileInfoSize, "RecordFileInfo is the recorder's 148-byte record");

// Fills a zeroed 500-byte block.  The selectors go as given, in
// little-endian order; the start's date and time and the end's time are cut
// to one byte each (the year as years since 2000).
void BuildSearchRequest(unsigned char* block, std::int32_t selectorA, std::int32_t selectorB, const std::tm& start,
                        const std::tm& end);
// Whole records in an answer of packSize bytes (at least 8); a remainder
// that is no whole record is not counted.
std::int32_t SearchRecordCount(std::uint32_t packSize);

}  // namespace zu
