// The answer of a request/response exchange, read into the caller's buffer
// (the request's own place), on bytes alone: a response reader over at most
// the buffer's size and never more than the protocol's largest answer.  A
// packSize above that is refused at the head; one below the head's 8 bytes
// makes the head the answer.  The loop over a connection is Transact's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/media/exchange/response_reader.h"

namespace zu {

// How much of an answer a buffer of bufferSize bytes takes.
std::size_t AnswerCapacity(std::int32_t bufferSize);

class ExchangeAnswer {
public:
    ExchangeAnswer(unsigned char* buffer, std::int32_t bufferSize);

    // False when the buffer cannot hold a head: nothing is to be read.
    bool Usable() const { return usable_; }
    ResponseReader& Reader() { return reader_; }
    // Once the reader is done: the answer's packSize.
    std::int32_t Length() const { return static_cast<std::int32_t>(reader_.Head().packSize); }

private:
    bool usable_;
    ResponseReader reader_;
};

}  // namespace zu
