#include "sdk/media/commands/config_block.h"

#include <new>

#include "sdk/common/library_settings.h"
#include "sdk/device/device_base.h"
#include "sdk/media/wire/command_layouts.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/exchange/temporary_connection.h"
#include "sdk/media/exchange/transact.h"

namespace zu {

namespace {
constexpr long kWriteAnswerWaitSeconds = 15;

std::int32_t Whole(std::size_t n) { return static_cast<std::int32_t>(n); }

// The command's exchange on a connection that stays open for the data.
std::int32_t Announce(DevSocket& connection, unsigned char (&block)[kRequestFrameSize], std::int32_t* length) {
    *length = Whole(sizeof block);
    const std::int32_t r = Transact(connection, block, length, Whole(sizeof block), true, kStandardWaitSeconds);
    return r != 0 ? r : ReadRespHead(block).errorcode;
}

// Exactly n bytes, each wait as long as an answer's.
bool ReceiveExactly(DevSocket& connection, unsigned char* into, std::int32_t n) {
    ReadRule rule{kStandardWaitSeconds};
    return ReadExact(connection, into, static_cast<std::size_t>(n), rule) == ReadEnd::Full;
}
}  // namespace

std::int32_t ConfigBlockTransfer::Read(ConfigBlock* block) {
    TemporaryConnection temporary(device_.ControlSocket(), CallDeadline());
    if (!temporary.Aimed()) return ERR_NO_CONTROL_SOCKET;
    DevSocket& connection = temporary.Socket();
    unsigned char head[kRequestFrameSize] = {};
    BuildHeader(head, kCmdReadConfig);
    std::int32_t length = 0;
    std::int32_t r = Announce(connection, head, &length);
    ConfigHead config{0, 0};
    if (r == 0 && !ReadConfigHead(head, length, &config)) r = ERR_RECEIVE;
    if (r != 0) {
        connection.Close();
        return r;
    }
    block->textNumber = config.textNumber;
    block->size = config.size;
    buffer_.reset();  // an earlier block's pointer is void from here on
    if (config.size < 0) r = ERR_RECEIVE;
    else if (config.size > kMaxSize) r = ERR_NO_RESOURCES;
    else {
        // One byte at least, so that an empty block still has a pointer.
        buffer_.reset(new (std::nothrow) unsigned char[config.size > 0 ? config.size : 1]);
        if (!buffer_) r = ERR_NO_RESOURCES;
        else if (!ReceiveExactly(connection, buffer_.get(), config.size)) r = ERR_RECEIVE;
    }
    connection.Close();
    if (r != 0) {
        buffer_.reset();
        return r;
    }
    block->data = buffer_.get();
    return 0;
}

std::int32_t ConfigBlockTransfer::Write(const ConfigBlock* block) {
    TemporaryConnection temporary(device_.ControlSocket(), CallDeadline());
    if (!temporary.Aimed()) return ERR_NO_CONTROL_SOCKET;
    DevSocket& connection = temporary.Socket();
    unsigned char frame[kRequestFrameSize] = {};
    BuildHeader(frame, kCmdWriteConfig);
    BuildWriteConfigBody(frame + kMsgHeaderSize, block->size);
    std::int32_t length = 0;
    std::int32_t r = Announce(connection, frame, &length);
    if (r == 0) {
        // The data goes out raw; its answer is a head, read into a buffer of
        // its own so that a long answer cannot overrun anything.
        if (!connection.SendAll(block->data, block->size)) {
            r = ERR_SEND;
        } else {
            unsigned char answer[kRequestFrameSize] = {};
            length = 0;  // nothing more to send: Transact only reads the answer
            r = Transact(connection, answer, &length, Whole(sizeof answer), false, kWriteAnswerWaitSeconds);
            if (r == 0) r = ReadRespHead(answer).errorcode;
        }
    }
    connection.Close();
    return r;
}

}  // namespace zu
