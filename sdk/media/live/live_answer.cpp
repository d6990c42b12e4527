/*
 * Checks the errorcode first and reads the two identifiers only when it is 0; a head-only answer
 * yields 0 for both, as the block starts zeroed.
 */
#include "sdk/media/live/live_answer.h"

namespace zu {

namespace {
constexpr std::size_t kStreamIdOffset = 8;
}  // namespace

std::int32_t LiveAnswer::Result(std::uint32_t* streamId1, std::uint32_t* streamId2) const {
    const std::int32_t errorcode = reader_.Head().errorcode;
    if (errorcode != 0) return errorcode;
    *streamId1 = GetLE32(block_ + kStreamIdOffset);
    *streamId2 = GetLE32(block_ + kStreamIdOffset + 4);
    return 0;
}

}  // namespace zu
