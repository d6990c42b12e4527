// The answer to a live-stream request, on bytes alone: a response reader
// over a 500-byte block that takes at most 499 bytes, so a head announcing
// 500 or more is refused before anything more is read, and only the bytes
// still missing are asked for (the stream follows the answer on the same
// connection, and its first bytes belong to the callback).  The loop over
// the connection is live_request.cpp's.
#pragma once
#include <cstdint>

#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/wire/wire.h"

namespace zu {

class LiveAnswer {
public:
    LiveAnswer() : reader_(block_, sizeof block_ - 1, false) {}
    LiveAnswer(const LiveAnswer&) = delete;
    LiveAnswer& operator=(const LiveAnswer&) = delete;

    ResponseReader& Reader() { return reader_; }
    // Once the reader is done: 0 with the two stream identifiers as they
    // came, or the recorder's errorcode (the identifiers left alone).
    std::int32_t Result(std::uint32_t* streamId1, std::uint32_t* streamId2) const;

private:
    unsigned char block_[kRequestFrameSize] = {};
    ResponseReader reader_;
};

}  // namespace zu
