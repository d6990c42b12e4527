// The identification exchange (command 10) of a device being opened.
#include <cstring>

#include "platform/thread.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/probe_device.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::size_t kConfirmOffset = 20;
constexpr std::size_t kInfoOffset = 24;
constexpr long kReadWaitSeconds = 5;
constexpr int kMaxEmptyReads = 6;
constexpr std::uint32_t kEmptyReadPauseMs = 20;
}  // namespace

std::int32_t ProbeDevice::Identify(std::uint32_t* info) {
    if (!controlSocket_) return ERR_NO_CONTROL_SOCKET;
    DevSocket& s = *controlSocket_;
    if (s.NeverConnected() && !s.Connect()) return ERR_CONNECT_PROBE;

    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdIdentify);
    PutLE32(block + kMsgHeaderSize, 1);
    PutLE32(block + kMsgHeaderSize + 4, 0);
    if (!s.SendAll(block, static_cast<std::int32_t>(sizeof block))) return ERR_SEND;

    // The answer is always a whole block, read into the request's place.
    std::int32_t have = 0;
    int emptyReads = 0;
    while (have < static_cast<std::int32_t>(sizeof block)) {
        std::int32_t n = static_cast<std::int32_t>(sizeof block) - have;
        if (!s.Receive(block + have, &n, kReadWaitSeconds)) return ERR_RECEIVE;
        if (n == 0) {
            plat::SleepMs(kEmptyReadPauseMs);
            if (++emptyReads >= kMaxEmptyReads) return ERR_RECEIVE;
            continue;
        }
        have += n;
    }
    if (GetLE32(block + kConfirmOffset) != 1) return ERR_RECEIVE;
    *info = GetLE32(block + kInfoOffset);
    return 0;
}

}  // namespace zu
