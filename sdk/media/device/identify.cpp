#include "sdk/media/device/identify.h"

#include <cstring>

#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::size_t kConfirmOffset = 20;
constexpr std::size_t kInfoOffset = 24;
constexpr long kReadWaitSeconds = 5;
constexpr int kMaxEmptyReads = 6;
constexpr std::uint32_t kEmptyReadPauseMs = 20;
}  // namespace

std::int32_t IdentifyRecorder(DevSocket& s, std::uint32_t* info) {
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdIdentify);
    PutLE32(block + kMsgHeaderSize, 1);
    PutLE32(block + kMsgHeaderSize + 4, 0);
    const DevSocket::Delivery sent = s.NeverConnected()
                                         ? s.ConnectAndSend(block, static_cast<std::int32_t>(sizeof block))
                                         : s.SendAll(block, static_cast<std::int32_t>(sizeof block))
                                               ? DevSocket::Delivery::Sent
                                               : DevSocket::Delivery::NotSent;
    if (sent == DevSocket::Delivery::NotConnected) return ERR_CONNECT_PROBE;
    if (sent == DevSocket::Delivery::NotSent) return ERR_SEND;

    // The answer is always a whole block, read into the request's place.
    ReadRule rule{kReadWaitSeconds, kMaxEmptyReads, kEmptyReadPauseMs};
    if (ReadExact(s, block, sizeof block, rule) != ReadEnd::Full) return ERR_RECEIVE;
    if (GetLE32(block + kConfirmOffset) != 1) return ERR_RECEIVE;
    *info = GetLE32(block + kInfoOffset);
    return 0;
}

}  // namespace zu
