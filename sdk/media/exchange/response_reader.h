// Reading one response of the binary protocol into a bounded buffer: the
// 8-byte head first, then the rest up to packSize.  The reader itself does
// no I/O (it says where the next bytes go and how many are missing); the
// loop over a connection is ReadResponse.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/wire/wire.h"

namespace zu {

class ResponseReader {
public:
    enum class Step { More, Done, Refused };

    // capacity: the buffer's size (at least the head's 8 bytes); a packSize
    // above it is refused before anything is read past the head.  A packSize
    // below 8 is refused when refuseShortPack, else the head alone is the
    // answer.
    ResponseReader(unsigned char* buffer, std::size_t capacity, bool refuseShortPack);

    std::size_t Missing() const { return expected_ - received_; }
    unsigned char* Next() const { return buffer_ + received_; }
    // n bytes (at most Missing()) have arrived at Next().
    Step Got(std::size_t n);

    bool HeadIn() const { return headIn_; }
    RespHead Head() const { return head_; }
    std::size_t Received() const { return received_; }

private:
    unsigned char* buffer_;
    std::size_t capacity_;
    bool refuseShortPack_;
    std::size_t received_ = 0;
    std::size_t expected_ = kRespHeadSize;
    bool headIn_ = false;
    RespHead head_{0, 0};
};

// Reads the head, then the rest, each an exact read by rule.  0 when the
// answer is in; ERR_RECEIVE when a read did not come whole or the reader
// refused the head.
std::int32_t ReadResponse(DevSocket& connection, ResponseReader& reader, ReadRule rule);

}  // namespace zu
