/*
 * Exchanges a request for an answer that states its own length, both in one buffer. Transact works
 * on a connection it is given and, after a successful send, leaves closing to the caller;
 * StandardExchange runs it on a temporary connection to the control connection's address.
 */
#include "sdk/media/transact.h"

#include <cstring>

#include "sdk/common/library_settings.h"
#include "sdk/media/cdevice26.h"
#include "sdk/media/wire.h"

namespace zu {

std::int32_t CDevice26::Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds) {
    if (connectFirst && !connection.Connect()) return ERR_CONNECT;
    if (!connection.SendAll(buffer, *length)) {
        connection.Close();
        return ERR_SEND;
    }
    if (bufferSize < static_cast<std::int32_t>(kRespHeadSize)) return ERR_RECEIVE;
    // Wipes the request's first word, which is where the answer's packSize is read from.
    std::memset(buffer, 0, 4);
    std::int32_t received = 0;
    std::int32_t expected = static_cast<std::int32_t>(kRespHeadSize);
    std::uint32_t packSize = 0;
    bool headIn = false;
    int emptyReads = 0;
    while (received < expected) {
        std::int32_t want = expected - received;
        if (!connection.Receive(buffer + received, &want, waitSeconds)) return ERR_RECEIVE;
        if (want == 0) {
            // Counts empty reads over the whole answer, not in a row: the third one fails it.
            if (++emptyReads >= 3) return ERR_RECEIVE;
            continue;
        }
        received += want;
        if (!headIn && received >= static_cast<std::int32_t>(kRespHeadSize)) {
            headIn = true;
            packSize = GetLE32(buffer);
            // packSize includes the head. A value of 500 makes expected 500, so the loop goes on
            // for 500 minus the head; one above the buffer is refused before any more is read.
            if (packSize > static_cast<std::uint32_t>(kMaxPackSize) ||
                packSize > static_cast<std::uint32_t>(bufferSize))
                return ERR_RECEIVE;
            // Less than a head means no body follows; this counts as success, with the small value
            // returned as length.
            if (packSize < kRespHeadSize) break;
            expected = static_cast<std::int32_t>(packSize);
        }
    }
    *length = static_cast<std::int32_t>(packSize);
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
    // Set even when the recorder answers with an error code, which the next line returns.
    if (responseLength) *responseLength = length;
    return ReadRespHead(block).errorcode;
}

}  // namespace zu
