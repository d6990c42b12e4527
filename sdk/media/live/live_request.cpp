/*
 * Opens a live stream in a fixed order: connect, send one request frame, read the answer exactly,
 * and start the receive thread last. The stream follows the answer on the same connection, so the
 * thread must not read before the answer is in. Failures return without a Close here, which is
 * left to the caller.
 */
#include "sdk/media/live/live_request.h"

#include <cstring>
#include <new>

#include "sdk/common/trace.h"
#include "sdk/device/dev_socket.h"
#include "sdk/lan/diagnostics_log.h"
#include "sdk/media/live/live_answer.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::size_t kTextWidth = 32;
constexpr long kResponseWaitSeconds = 5;
constexpr int kMaxResponseReads = 3;

// The request body; false when a text does not fit its field with a terminator.
bool BuildLiveStreamRequest(unsigned char* block, std::int32_t channel, std::int32_t word1, std::int32_t word2,
                            const char* text1, const char* text2) {
    // A text of 31 characters passes and one of 32 fails; null skips the check.
    if ((text1 && std::strlen(text1) >= kTextWidth) || (text2 && std::strlen(text2) >= kTextWidth)) return false;
    BuildHeader(block, kCmdLiveStream);
    unsigned char* body = block + kMsgHeaderSize;
    PutBE32(body + 0, 1);
    PutBE32(body + 4, 16);
    // One bit per channel: channel 3 gives 0x00000008. The shift needs a channel from 0 to 31.
    PutBE32(body + 8, 1u << channel);
    PutBE32(body + 12, static_cast<std::uint32_t>(word1));
    PutBE32(body + 16, static_cast<std::uint32_t>(word2));
    PutText(body + 20, kTextWidth, text1);
    PutText(body + 20 + kTextWidth, kTextWidth, text2);
    return true;
}
}  // namespace

std::int32_t RequestLiveStream(DevSocket& stream, std::int32_t channel, std::int32_t streamWord1,
                               std::int32_t streamWord2, const char* text1, const char* text2,
                               std::uint32_t* streamId1, std::uint32_t* streamId2) {
    if (stream.HasReceiveThread()) return ERR_ALREADY_STARTED;
    if (!stream.Connect()) return ERR_CONNECT;
    unsigned char block[kRequestFrameSize] = {};
    if (!BuildLiveStreamRequest(block, channel, streamWord1, streamWord2, text1, text2)) return ERR_INVALID_ARG;
    if (!stream.SendAll(block, static_cast<std::int32_t>(sizeof block))) return ERR_CONNECT;

    LiveAnswer answer;
    ResponseReader& reader = answer.Reader();
    // The last 3 bounds the reads of the head and the rest together, so an answer that would need
    // a fourth read ends in ERR_RECEIVE.
    const std::int32_t r = ReadResponse(stream, reader, ReadRule{kResponseWaitSeconds, kMaxResponseReads, 0,
                                                                 kMaxResponseReads});
    // Taken before r is checked, so that a refused head is traced as well.
    const RespHead head = reader.Head();
    if (reader.HeadIn())
        Trace("vms_resp_head errorcode=%d, packSize=%d\n", head.errorcode, static_cast<int>(head.packSize));
    if (r != 0) {
        // Traces only the oversized head: 600 announced gives revlen 8 and revSize 592, as nothing
        // past the head was read.
        if (reader.HeadIn() && head.packSize >= kRequestFrameSize)
            Trace("申请视频失败: revlen=%d, revSize=%d\n", static_cast<int>(reader.Received()),
                  static_cast<int>(head.packSize - reader.Received()));
        return ERR_RECEIVE;
    }
    if (const std::int32_t refused = answer.Result(streamId1, streamId2)) return refused;

    if (const std::int32_t started = stream.StartReceiving()) return started;
    WriteLog(kStreamStartedMessage);
    return 0;
}

}  // namespace zu
