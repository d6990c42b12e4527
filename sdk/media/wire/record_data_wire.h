// Record data by time and the picture stream on the wire: the requests of
// commands 33 and 35, and the picture records that follow the latter.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

// Fills a zeroed 500-byte block for the channel's stream between two times
// of the start's day.
void BuildRecordDataRequest(unsigned char* block, std::int32_t channel, const ZuSystemTime& start,
                            const ZuSystemTime& end);
// Fills a zeroed 500-byte block: the mode word, the channel, the time (UTC)
// and the body's own length, behind a header that counts no body.
void BuildPictureRequest(unsigned char* block, std::int32_t mode, std::int32_t channel, const ZuSystemTime& utc);

}  // namespace zu
