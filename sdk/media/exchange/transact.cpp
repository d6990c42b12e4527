#include "sdk/media/exchange/transact.h"

#include <cstring>

#include "sdk/common/library_settings.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/exchange/temporary_connection.h"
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

std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length, std::int32_t bufferSize,
                      bool connectFirst, long waitSeconds) {
    const DevSocket::Delivery sent = connectFirst ? connection.ConnectAndSend(buffer, *length)
                                     : connection.SendAll(buffer, *length) ? DevSocket::Delivery::Sent
                                                                           : DevSocket::Delivery::NotSent;
    if (sent == DevSocket::Delivery::NotConnected) return ERR_CONNECT;
    if (sent == DevSocket::Delivery::NotSent) {
        connection.Close();
        return ERR_SEND;
    }
    if (bufferSize < static_cast<std::int32_t>(kRespHeadSize)) return ERR_RECEIVE;
    std::memset(buffer, 0, 4);
    // A packSize above the capacity is refused at the head; one below the
    // head's 8 bytes makes the head the answer.
    ResponseReader reader(buffer, AnswerCapacity(bufferSize), false);
    const std::int32_t r = ReadResponse(connection, reader, ReadRule{waitSeconds, kEmptyReadLimit});
    if (r != 0) return r;
    *length = static_cast<std::int32_t>(reader.Head().packSize);
    return 0;
}

std::int32_t StandardExchange(const DevSocket* control, unsigned char* block, std::int32_t blockLength,
                              std::int32_t bufferSize, std::int32_t* responseLength) {
    TemporaryConnection temporary(control, CallDeadline());
    if (!temporary.Aimed()) return ERR_NO_CONTROL_SOCKET;
    std::int32_t length = blockLength;
    const std::int32_t r = Transact(temporary.Socket(), block, &length, bufferSize, true, kStandardWaitSeconds);
    if (r != 0) return r;
    if (responseLength) *responseLength = length;
    return ReadRespHead(block).errorcode;
}

}  // namespace zu
