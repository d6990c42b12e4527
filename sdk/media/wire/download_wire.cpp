/*
 * Lays out the file download request in the caller's block and takes the announced size from the
 * answer.
 */
#include "sdk/media/wire/download_wire.h"

#include <cstring>

#include "sdk/media/wire/wire.h"

namespace zu {

bool DownloadNameFits(const char* name) { return name && std::strlen(name) < kDownloadNameWidth; }

bool BuildDownloadRequest(unsigned char* block, const char* name, std::int32_t word1, std::int32_t word2,
                          std::int32_t word3, std::int32_t word4) {
    if (!DownloadNameFits(name)) return false;
    BuildHeader(block, kCmdDownload);
    unsigned char* body = block + kMsgHeaderSize;
    PutBE32(body, 1);
    // The record's first word stays as the zeroed block left it. The four words land at record
    // offsets 4 to 16 and the name at 20, so 4 + 20 + 128 fills the table's 152-byte body.
    unsigned char* record = body + 4;
    const std::int32_t words[] = {word1, word2, word3, word4};
    for (int i = 0; i < 4; ++i) PutBE32(record + 4 + 4 * i, static_cast<std::uint32_t>(words[i]));
    PutText(record + 20, kDownloadNameWidth, name);
    return true;
}

std::int32_t DownloadTotalLength(const unsigned char* answer, std::uint32_t packSize) {
    return packSize > kRespHeadSize ? static_cast<std::int32_t>(GetLE32(answer + kRespHeadSize)) : 0;
}

}  // namespace zu
