/*
 * Sends single commands to the recorder: each method fills a zeroed frame with a header and a
 * body, sends it and returns zero or an error code. PTZ and shut-down drive a temporary connection
 * by hand, since one expects no answer and the other ignores its content. The rest use
 * StandardExchange, which puts the answer in the request's own buffer; data for the caller is
 * checked there before it is copied out.
 */
#include "sdk/media/commands/commands.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sdk/device/device_base.h"
#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/temporary_connection.h"
#include "sdk/media/exchange/transact.h"

namespace zu {

namespace {
constexpr std::uint32_t kShutdownPauseMs = 100;
constexpr long kShutdownWaitSeconds = 5;
constexpr std::int32_t kShutdownAnswerMin = 4;

std::int32_t Whole(std::size_t n) { return static_cast<std::int32_t>(n); }
}  // namespace

std::int32_t DeviceCommands::PZTAction(const std::int32_t words[2], std::int32_t channel) {
    TemporaryConnection temporary(device_.ControlSocket(), plat::Deadline::Never());
    if (!temporary.Aimed()) return ERR_NO_CONTROL_SOCKET;
    DevSocket& connection = temporary.Socket();
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdPtz);
    BuildPtzBody(block + kMsgHeaderSize, words, channel);
    // The recorder does not answer a PTZ action: sent is done.
    if (!connection.Connect()) return ERR_CONNECT;
    const bool sent = connection.SendAll(block, Whole(sizeof block));
    connection.Close();
    return sent ? 0 : ERR_SEND;
}

std::int32_t DeviceCommands::ShutDownMachine(std::int32_t mode) {
    TemporaryConnection temporary(device_.ControlSocket(), plat::Deadline::Never());
    if (!temporary.Aimed()) return ERR_NO_CONTROL_SOCKET;
    DevSocket& connection = temporary.Socket();
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdShutdown);
    BuildShutdownBody(block + kMsgHeaderSize, mode);
    // Any answer of four bytes means the recorder took the order; what it
    // says is not looked at, and every failure reads as a connect failure.
    bool answered = false;
    // A failed connect or send skips the wait and leaves answered false.
    if (connection.Connect() && connection.SendAll(block, Whole(sizeof block))) {
        plat::SleepMs(kShutdownPauseMs);
        // Goes in as the room in block and comes back as the bytes received; three bytes would
        // still count as no answer.
        std::int32_t n = Whole(sizeof block);
        answered = connection.Receive(block, &n, kShutdownWaitSeconds) && n >= kShutdownAnswerMin;
    }
    connection.Close();
    return answered ? 0 : ERR_CONNECT;
}

std::int32_t DeviceCommands::Exchange(const BlockCommand& command, void* block) {
    // Sized for the larger request form; only command.frameSize bytes are used, so that must not
    // exceed this array.
    unsigned char frame[kLargeRequestFrameSize] = {};
    BuildHeader(frame, command.command);
    BuildBlockBody(frame + kMsgHeaderSize, command, block);
    std::int32_t length = 0;
    const std::int32_t r = StandardExchange(device_.ControlSocket(), frame, Whole(command.frameSize),
                                            Whole(command.frameSize), &length);
    // Commands without copyBack end here, and on an error the caller's block stays as it was.
    if (r != 0 || !command.copyBack) return r;
    // An answer too short for the block would hand back the request's bytes.
    const unsigned char* answer = BlockAnswer(frame, length, command);
    if (!answer) return ERR_RECEIVE;
    std::memcpy(block, answer, command.blockSize);
    return 0;
}

std::int32_t DeviceCommands::Snapshot(std::int32_t channel, char* buffer, std::int32_t* length) {
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[kSnapshotBufferSize]);
    if (!work) return ERR_NO_RESOURCES;
    // Only the part that goes out as the request is cleared; the rest of the buffer is room for
    // the answer.
    std::memset(work.get(), 0, kRequestFrameSize);
    BuildHeader(work.get(), kCmdSnapshot);
    ZuSystemTime utc{};
    plat::UtcTime(&utc);
    BuildSnapshotBody(work.get() + kMsgHeaderSize, channel, utc);
    std::int32_t answer = 0;
    const std::int32_t r = StandardExchange(device_.ControlSocket(), work.get(), Whole(kRequestFrameSize),
                                            Whole(kSnapshotBufferSize), &answer);
    if (r != 0) return r;
    // Negative means the answer holds no usable picture. Zero passes and gives success with an
    // empty picture.
    const std::int32_t picture = SnapshotPictureLength(work.get(), answer);
    if (picture < 0) return ERR_RECEIVE;
    // *length is only written, never read as a capacity, so the caller's buffer must already have
    // room for the whole picture.
    std::memcpy(buffer, work.get() + kSnapshotPictureOffset, static_cast<std::size_t>(picture));
    *length = picture;
    return 0;
}

std::int32_t DeviceCommands::GetVideoFileCalendar(DvrDate date, std::int32_t* calendar) {
    unsigned char block[kRequestFrameSize] = {};
    BuildHeader(block, kCmdCalendar);
    BuildCalendarBody(block + kMsgHeaderSize, date);
    std::int32_t length = 0;
    const std::int32_t r =
        StandardExchange(device_.ControlSocket(), block, Whole(sizeof block), Whole(sizeof block), &length);
    if (r != 0) return r;
    // Decoded into a local first, so *calendar keeps its old value when the answer is rejected.
    std::int32_t word = 0;
    if (!ReadCalendarAnswer(block, length, &word)) return ERR_RECEIVE;
    *calendar = word;
    return 0;
}

}  // namespace zu
