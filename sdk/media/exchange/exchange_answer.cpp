#include "sdk/media/exchange/exchange_answer.h"

#include <cstring>

namespace zu {

std::size_t AnswerCapacity(std::int32_t bufferSize) {
    return static_cast<std::size_t>(bufferSize < kMaxPackSize ? bufferSize : kMaxPackSize);
}

ExchangeAnswer::ExchangeAnswer(unsigned char* buffer, std::int32_t bufferSize)
    : usable_(bufferSize >= static_cast<std::int32_t>(kRespHeadSize)),
      reader_(buffer, usable_ ? AnswerCapacity(bufferSize) : 0, false) {
    // A head that does not come leaves no packSize of the request behind.
    if (usable_) std::memset(buffer, 0, 4);
}

}  // namespace zu
