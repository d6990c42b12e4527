#include "sdk/media/exchange/transact.h"

#include <cstring>

#include "sdk/common/library_settings.h"
#include "sdk/media/device/cdevice26.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
// Reads that bring nothing: the recorder has closed.
constexpr int kEmptyReadLimit = 3;
}  // namespace

// The buffer, or the protocol's largest answer.
std::size_t AnswerCapacity(std::int32_t bufferSize) {
    return static_cast<std::size_t>(bufferSize < kMaxPackSize ? bufferSize : kMaxPackSize);
}

std::int32_t CDevice26::Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds) {
    if (connectFirst && !connection.Connect()) return ERR_CONNECT;
    if (!connection.SendAll(buffer, *length)) {
        connection.Close();
        return ERR_SEND;
    }
    if (bufferSize < static_cast<std::int32_t>(kRespHeadSize)) return ERR_RECEIVE;
    std::memset(buffer, 0, 4);
    // One below the head's 8 bytes makes the head the answer.
    ResponseReader reader(buffer, AnswerCapacity(bufferSize), false);
    const std::int32_t r = ReadResponse(connection, reader, waitSeconds, kEmptyReadLimit);
    if (r != 0) return r;
    *length = static_cast<std::int32_t>(reader.Head().packSize);
    return 0;
}

std::int32_t StandardExchange(const DevSocket* control, unsigned char* block, std::int32_t blockLength,
                              std::int32_t bufferSize, std::int32_t* responseLength) {
    if (!control) return ERR_NO_CONTROL_SOCKET;
    DevSocket temporary;
    temporary.SetAddress(control->Address(), control->Port());
    // Within the call that runs it (an open sets one on the control
    // connection), and never longer than one call's bound.
    temporary.SetDeadline(control->Deadline().Sooner(CallDeadline()));
    std::int32_t length = blockLength;
    std::int32_t r = CDevice26::Transact(temporary, block, &length, bufferSize, true, kStandardWaitSeconds);
    temporary.Close();
    if (r != 0) return r;
    if (responseLength) *responseLength = length;
    return ReadRespHead(block).errorcode;
}

}  // namespace zu
