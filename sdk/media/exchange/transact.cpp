/*
 * Sends a request and reads the answer over it in the same buffer. StandardExchange makes a
 * connection for one such round, hands it to Transact, then takes the errorcode from the head now
 * in the block.
 */
#include "sdk/media/exchange/transact.h"

#include "sdk/common/library_settings.h"
#include "sdk/media/exchange/exchange_answer.h"
#include "sdk/media/exchange/temporary_connection.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
// Reads that bring nothing: the recorder has closed.
constexpr int kEmptyReadLimit = 3;
}  // namespace

std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length, std::int32_t bufferSize,
                      bool connectFirst, long waitSeconds) {
    if (connectFirst && !connection.Connect()) return ERR_CONNECT;
    if (!connection.SendAll(buffer, *length)) {
        connection.Close();
        return ERR_SEND;
    }
    ExchangeAnswer answer(buffer, bufferSize);
    // The request has already gone out by now; a buffer under 8 bytes only stops the read.
    if (!answer.Usable()) return ERR_RECEIVE;
    const std::int32_t r = ReadResponse(connection, answer.Reader(), ReadRule{waitSeconds, kEmptyReadLimit});
    if (r != 0) return r;
    *length = answer.Length();
    return 0;
}

std::int32_t StandardExchange(const DevSocket* control, unsigned char* block, std::int32_t blockLength,
                              std::int32_t bufferSize, std::int32_t* responseLength) {
    TemporaryConnection temporary(control, CallDeadline());
    if (!temporary.Aimed()) return ERR_NO_CONTROL_SOCKET;
    // A local length, because Transact overwrites it with the answer's packSize.
    std::int32_t length = blockLength;
    const std::int32_t r = Transact(temporary.Socket(), block, &length, bufferSize, true, kStandardWaitSeconds);
    if (r != 0) return r;
    // Set even when the errorcode is not 0, since the exchange itself succeeded.
    if (responseLength) *responseLength = length;
    return ReadRespHead(block).errorcode;
}

}  // namespace zu
