// Switching the recorder's sound of a live stream (command 26).
#include "sdk/device/cdevice26.h"
#include "sdk/media/transact.h"
#include "sdk/media/wire.h"

namespace zu {

namespace {
constexpr std::uint32_t kSoundOn = 0;
constexpr std::uint32_t kSoundOff = 1;
}  // namespace

std::int32_t CDevice26::OpenStreamSound(std::int32_t channel) { return StreamSound(channel, true); }
std::int32_t CDevice26::CloseStreamSound(std::int32_t channel) { return StreamSound(channel, false); }

std::int32_t CDevice26::StreamSound(std::int32_t channel, bool on) {
    const StreamRecord& record = streams_[channel];
    if (!record.active.load()) return ERR_STREAM_NOT_STARTED;
    if (!controlSocket_) return ERR_NO_CONTROL_SOCKET;
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdStreamSound);
    // The identifiers go back byte for byte as the recorder sent them.
    PutLE32(block + kMsgHeaderSize, record.streamId1.load());
    PutLE32(block + kMsgHeaderSize + 4, record.streamId2.load());
    PutLE32(block + kMsgHeaderSize + 8, on ? kSoundOn : kSoundOff);
    return StandardExchange(controlSocket_, block, static_cast<std::int32_t>(sizeof block),
                            static_cast<std::int32_t>(sizeof block));
}

}  // namespace zu
