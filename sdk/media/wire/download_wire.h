// The file download on the wire: the request of command 7 (shared by the
// device download and the download tasks) and the announced size in its
// answer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu {

// The request's name field: 127 characters and the terminator.
constexpr std::size_t kDownloadNameWidth = 128;
// The device download reads its whole answer into the request's block.
constexpr std::size_t kDownloadAnswerLimit = 500;

// True when the name fits the request's field.
bool DownloadNameFits(const char* name);
// Fills a zeroed 500-byte block: the 1, then the file record (zero, the four
// words in network byte order, the name).  False, with nothing written,
// when the name does not fit.
bool BuildDownloadRequest(unsigned char* block, const char* name, std::int32_t word1, std::int32_t word2,
                          std::int32_t word3, std::int32_t word4);
// The announced size in an answer of packSize bytes read into a zeroed
// block; 0 when the answer has no body.
std::int32_t DownloadTotalLength(const unsigned char* answer, std::uint32_t packSize);

}  // namespace zu
