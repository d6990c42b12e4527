// The answer to a talk direction's opening request, on bytes alone: the
// 8-byte head whole, however it arrives; then, when the recorder accepted,
// the body that packSize announces, read and dropped (on the receive
// direction audio may follow at once, and that belongs to the callback).
// The loop over a connection is the talk family's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/media/wire/wire.h"

namespace zu {

class TalkAnswerReader {
public:
    enum class Step { More, Done };

    // Where the next bytes go, and at most how many of them.
    std::size_t Missing() const;
    unsigned char* Next();
    // n bytes (1 to Missing()) have arrived at Next().
    Step Got(std::size_t n);
    // Once Done: 0, or the recorder's errorcode.
    std::int32_t Result() const { return result_; }

private:
    static constexpr std::size_t kDropPiece = 500;

    unsigned char head_[kRespHeadSize] = {};
    unsigned char drop_[kDropPiece] = {};
    std::size_t headHave_ = 0;
    std::uint32_t rest_ = 0;
    std::int32_t result_ = 0;
};

}  // namespace zu
