/*
 * Turns counted arrivals into a two-stage read: the head sets how many bytes are expected, and the
 * loop fills Next() until Got reports Done or Refused.
 */
#include "sdk/media/exchange/response_reader.h"

namespace zu {

ResponseReader::ResponseReader(unsigned char* buffer, std::size_t capacity, bool refuseShortPack)
    : buffer_(buffer), capacity_(capacity), refuseShortPack_(refuseShortPack) {}

ResponseReader::Step ResponseReader::Got(std::size_t n) {
    if (n > Missing()) n = Missing();
    received_ += n;
    if (!headIn_ && received_ >= kRespHeadSize) {
        headIn_ = true;
        head_ = ReadRespHead(buffer_);
        if (head_.packSize > capacity_) return Step::Refused;
        if (head_.packSize < kRespHeadSize) return refuseShortPack_ ? Step::Refused : Step::Done;
        // packSize counts the head too: 20 leaves 12 bytes to read, while 8 is Done at once.
        expected_ = head_.packSize;
    }
    return received_ < expected_ ? Step::More : Step::Done;
}

// rule is a copy, so readsLeft is shared by this answer's head and rest, not with the caller's
// next answer.
std::int32_t ReadResponse(DevSocket& connection, ResponseReader& reader, ReadRule rule) {
    for (;;) {
        const std::size_t missing = reader.Missing();
        if (ReadExact(connection, reader.Next(), missing, rule) != ReadEnd::Full) return ERR_RECEIVE;
        switch (reader.Got(missing)) {
        case ResponseReader::Step::More:
            break;
        case ResponseReader::Step::Done:
            return 0;
        case ResponseReader::Step::Refused:
            return ERR_RECEIVE;
        }
    }
}

}  // namespace zu
