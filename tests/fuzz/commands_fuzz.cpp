// The readers of the device commands', the configuration block's, the
// upgrade's and voice talk's answers, on bytes alone: each answer is read as
// its operation reads it (the response reader into the operation's buffer,
// then the command's own reader), in pieces the input chooses.  The first
// byte chooses the reader and the pieces; the rest is what the recorder
// sends.  Buffers and the caller's blocks have their exact sizes, so a
// write past one is an overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "sdk/media/commands/commands.h"
#include "sdk/media/commands/config_block.h"
#include "sdk/media/commands/firmware_upgrade.h"
#include "sdk/media/exchange/exchange_answer.h"
#include "sdk/media/wire/command_layouts.h"
#include "sdk/media/wire/talk_answer_reader.h"

namespace {

using Bytes = std::unique_ptr<unsigned char[]>;

// One answer into a buffer of bufferSize bytes, as Transact reads it; false
// when it does not come whole.  *length gets packSize.
bool ReadAnswer(fuzz::Pieces& in, unsigned char* buffer, std::int32_t bufferSize, std::int32_t* length) {
    const std::size_t capacity = zu::AnswerCapacity(bufferSize);
    zu::ExchangeAnswer answer(buffer, bufferSize);
    zu::ResponseReader& reader = answer.Reader();
    for (;;) {
        if (in.Empty()) return false;
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(reader.Missing(), &at);
        std::memcpy(reader.Next(), at, n);
        switch (reader.Got(n)) {
        case zu::ResponseReader::Step::More: break;
        case zu::ResponseReader::Step::Refused: return false;
        case zu::ResponseReader::Step::Done:
            *length = answer.Length();
            if (reader.Received() > capacity) __builtin_trap();
            return true;
        }
    }
}

void BlockCommand(fuzz::Pieces& in, const zu::BlockCommand& command) {
    const auto frame = static_cast<std::int32_t>(command.frameSize);
    Bytes buffer(new unsigned char[command.frameSize]);
    std::int32_t length = 0;
    if (!ReadAnswer(in, buffer.get(), frame, &length) || !command.copyBack) return;
    const unsigned char* answer = zu::BlockAnswer(buffer.get(), length, command);
    if (!answer) return;
    if (answer + command.blockSize > buffer.get() + command.frameSize) __builtin_trap();
    Bytes block(new unsigned char[command.blockSize]);
    std::memcpy(block.get(), answer, command.blockSize);
}

void Calendar(fuzz::Pieces& in) {
    unsigned char buffer[zu::kRequestFrameSize];
    std::int32_t length = 0, word = 0;
    if (ReadAnswer(in, buffer, sizeof buffer, &length)) zu::ReadCalendarAnswer(buffer, length, &word);
}

void Snapshot(fuzz::Pieces& in) {
    constexpr std::size_t kCallerBuffer = 204792;  // the documented room for a picture
    const std::size_t size = zu::DeviceCommands::kSnapshotBufferSize;
    Bytes work(new unsigned char[size]);
    std::int32_t length = 0;
    if (!ReadAnswer(in, work.get(), static_cast<std::int32_t>(size), &length)) return;
    const std::int32_t picture = zu::SnapshotPictureLength(work.get(), length);
    if (picture < 0) return;
    Bytes caller(new unsigned char[kCallerBuffer]);
    std::memcpy(caller.get(), work.get() + zu::kSnapshotPictureOffset, static_cast<std::size_t>(picture));
}

void ConfigRead(fuzz::Pieces& in) {
    unsigned char head[zu::kRequestFrameSize];
    std::int32_t length = 0;
    zu::ConfigHead config{0, 0};
    if (!ReadAnswer(in, head, sizeof head, &length) || zu::ReadRespHead(head).errorcode != 0 ||
        !zu::ReadConfigHead(head, length, &config))
        return;
    if (config.size < 0 || config.size > zu::ConfigBlockTransfer::kMaxSize) return;
    Bytes data(new unsigned char[config.size > 0 ? config.size : 1]);
    for (std::int32_t have = 0; have < config.size && !in.Empty();) {
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(static_cast<std::size_t>(config.size - have), &at);
        std::memcpy(data.get() + have, at, n);
        have += static_cast<std::int32_t>(n);
    }
}

// Two answers on one connection: the announcement's, then the final one.
void TwoHeads(fuzz::Pieces& in, std::int32_t bufferSize) {
    Bytes buffer(new unsigned char[bufferSize]);
    std::int32_t length = 0;
    if (!ReadAnswer(in, buffer.get(), bufferSize, &length) || zu::ReadRespHead(buffer.get()).errorcode != 0) return;
    ReadAnswer(in, buffer.get(), bufferSize, &length);
}

void Talk(fuzz::Pieces& in) {
    zu::TalkAnswerReader answer;
    for (;;) {
        if (in.Empty()) return;
        const std::size_t missing = answer.Missing();
        if (missing == 0 || missing > 500) __builtin_trap();
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(missing, &at);
        std::memcpy(answer.Next(), at, n);
        if (answer.Got(n) == zu::TalkAnswerReader::Step::Done) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned which = data[0] % 11;
    fuzz::Pieces in(data, size);
    switch (which) {
    case 0: BlockCommand(in, zu::kGetColourCommand); break;
    case 1: BlockCommand(in, zu::kGetTimeCommand); break;
    case 2: BlockCommand(in, zu::kGetAccessCommand); break;
    case 3: BlockCommand(in, zu::kSetAccessCommand); break;
    case 4: Calendar(in); break;
    case 5: Snapshot(in); break;
    case 6: ConfigRead(in); break;
    case 7: TwoHeads(in, static_cast<std::int32_t>(zu::kRequestFrameSize)); break;
    case 8: break;  // the shut-down takes any four bytes: nothing is read from them
    case 9: TwoHeads(in, static_cast<std::int32_t>(zu::FirmwareUpgrade::kChunkSize)); break;
    case 10: Talk(in); break;
    }
    return 0;
}
