/*
 * Builds the record search request and counts the records in its answer.
 */
#include "sdk/media/wire/search_wire.h"

#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
unsigned char Low(int v) { return static_cast<unsigned char>(v); }
}  // namespace

void BuildSearchRequest(unsigned char* block, std::int32_t selectorA, std::int32_t selectorB, const std::tm& start,
                        const std::tm& end) {
    BuildHeader(block, kCmdSearch);
    unsigned char* body = block + kMsgHeaderSize;
    // The selectors change places on the wire: selectorB goes first.
    PutLE32(body + 0, static_cast<std::uint32_t>(selectorB));
    PutLE32(body + 4, static_cast<std::uint32_t>(selectorA));
    // std::tm counts years from 1900 and months from 0, so March 2024, held as 124 and 2, goes out
    // as 24 and 3.
    const unsigned char fields[] = {Low(start.tm_year - 100), Low(start.tm_mon + 1), Low(start.tm_mday),
                                    Low(start.tm_hour),       Low(start.tm_min),     Low(start.tm_sec),
                                    Low(end.tm_hour),         Low(end.tm_min),       Low(end.tm_sec)};
    for (std::size_t i = 0; i < sizeof fields; ++i) body[8 + i] = fields[i];
}

std::int32_t SearchRecordCount(std::uint32_t packSize) {
    // The subtraction is unsigned and would wrap below 8. A packSize of 310 leaves 302 bytes: 2
    // records and 6 bytes over.
    return static_cast<std::int32_t>((packSize - kRespHeadSize) / kRecordFileInfoSize);
}

}  // namespace zu
