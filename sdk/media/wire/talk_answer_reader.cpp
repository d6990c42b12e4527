/*
 * Reads the head, then counts down the body it announces, so that no byte behind the answer is
 * asked for.
 */
#include "sdk/media/wire/talk_answer_reader.h"

namespace zu {

std::size_t TalkAnswerReader::Missing() const {
    if (headHave_ < kRespHeadSize) return kRespHeadSize - headHave_;
    // Each piece overwrites the last in drop_; a 1200-byte body arriving in full pieces is asked
    // for as 500, 500 and 200.
    return rest_ < kDropPiece ? rest_ : kDropPiece;
}

unsigned char* TalkAnswerReader::Next() { return headHave_ < kRespHeadSize ? head_ + headHave_ : drop_; }

TalkAnswerReader::Step TalkAnswerReader::Got(std::size_t n) {
    if (headHave_ < kRespHeadSize) {
        headHave_ += n;
        if (headHave_ < kRespHeadSize) return Step::More;
        const RespHead head = ReadRespHead(head_);
        result_ = head.errorcode;
        if (result_ != 0) return Step::Done;
        // Compared first, so a packSize below 8 means no body instead of wrapping.
        rest_ = head.packSize > kRespHeadSize ? head.packSize - static_cast<std::uint32_t>(kRespHeadSize) : 0;
        return rest_ == 0 ? Step::Done : Step::More;
    }
    rest_ -= static_cast<std::uint32_t>(n);
    return rest_ == 0 ? Step::Done : Step::More;
}

}  // namespace zu
