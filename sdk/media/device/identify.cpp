/*
 * Asks a recorder to identify itself: one request frame goes out, one answer of the same size is
 * read into the same buffer, and the info word is taken from it.
 */
#include "sdk/media/device/identify.h"

#include <cstring>

#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/wire/identify_answer.h"

namespace zu {

namespace {
constexpr long kReadWaitSeconds = 5;
constexpr int kMaxEmptyReads = 6;
constexpr std::uint32_t kEmptyReadPauseMs = 20;
}  // namespace

std::int32_t IdentifyRecorder(DevSocket& s, std::uint32_t* info) {
    // Connects only a socket that never had a connection; one that had is used as it is.
    if (s.NeverConnected() && !s.Connect()) return ERR_CONNECT_PROBE;

    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdIdentify);
    PutLE32(block + kMsgHeaderSize, 1);
    PutLE32(block + kMsgHeaderSize + 4, 0);
    if (!s.SendAll(block, static_cast<std::int32_t>(sizeof block))) return ERR_SEND;

    static_assert(sizeof block == kIdentifyAnswerSize, "the answer takes the request's place");
    ReadRule rule{kReadWaitSeconds, kMaxEmptyReads, kEmptyReadPauseMs};
    // A timeout and a closed connection both end as ERR_RECEIVE here.
    if (ReadExact(s, block, sizeof block, rule) != ReadEnd::Full) return ERR_RECEIVE;
    return ReadIdentifyAnswer(block, info) ? 0 : ERR_RECEIVE;
}

}  // namespace zu
