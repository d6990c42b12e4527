/*
 * Switches the sound of a running live stream by a command on a temporary connection of its own,
 * naming the stream by the identifiers its start stored.
 */
#include "sdk/media/live/stream_sound.h"

#include "sdk/device/device_base.h"
#include "sdk/media/live/live_streams.h"
#include "sdk/media/exchange/transact.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
// The wire values run against the bool: on being true is sent as 0.
constexpr std::uint32_t kSoundOn = 0;
constexpr std::uint32_t kSoundOff = 1;
}  // namespace

std::int32_t StreamSound::Switch(std::int32_t channel, bool on) {
    const StreamRecord& record = live_.Record(channel);
    // A start stores both identifiers before it sets active, so a non-zero active means they are
    // there.
    if (!record.active.load()) return ERR_STREAM_NOT_STARTED;
    const DevSocket* control = device_.ControlSocket();
    if (!control) return ERR_NO_CONTROL_SOCKET;
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdStreamSound);
    // The identifiers go back byte for byte as the recorder sent them.
    PutLE32(block + kMsgHeaderSize, record.streamId1.load());
    PutLE32(block + kMsgHeaderSize + 4, record.streamId2.load());
    PutLE32(block + kMsgHeaderSize + 8, on ? kSoundOn : kSoundOff);
    return StandardExchange(control, block, static_cast<std::int32_t>(sizeof block),
                            static_cast<std::int32_t>(sizeof block));
}

}  // namespace zu
