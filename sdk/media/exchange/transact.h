// The request/response exchanges of the binary protocol.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/device/dev_socket.h"

namespace zu {

constexpr long kStandardWaitSeconds = 5;

// One request/response exchange on a connection: connects first when asked,
// sends *length bytes of buffer (none when 0), then reads the answer into
// buffer as an ExchangeAnswer, each read waiting up to waitSeconds.  0 with
// *length set to the answer's packSize; ERR_CONNECT, ERR_SEND (the
// connection closed) or ERR_RECEIVE.
std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length, std::int32_t bufferSize,
                      bool connectFirst, long waitSeconds);

// The one-shot command pattern: a temporary connection to the device's
// address, Transact with connect first and a 5 s wait, closed on every path.
// The whole exchange ends by CallDeadline() (ERR_CONNECT, ERR_SEND or
// ERR_RECEIVE after it), or earlier by the control connection's deadline.
// block holds the request (blockLength bytes) and receives the response
// (at most bufferSize bytes).  Returns Transact's failure code, else the
// response's errorcode; *responseLength gets packSize when not null.
std::int32_t StandardExchange(const DevSocket* control, unsigned char* block, std::int32_t blockLength,
                              std::int32_t bufferSize, std::int32_t* responseLength = nullptr);

}  // namespace zu
