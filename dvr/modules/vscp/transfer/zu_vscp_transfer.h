// Turns the byte stream of a remote-call connection into whole messages:
// header text through its blank line, then a body of "Content-Length" bytes.
// Bytes a read brings beyond the current step wait in the socket's holding
// buffer, kept in a process-wide registry under one lock.
#pragma once
#include <cstdint>

#include "dvr/modules/osadpt/zu_csocket.h"
#include "dvr/modules/vscp/transfer/zu_socket.h"
#include "platform/deadline.h"

namespace zu::vscp {

constexpr std::uint32_t kHeaderTextRoom = 2048;  // header text bound; its buffer has one byte more

struct TransferBuffer {
    TransferBuffer* next;
    TransferBuffer* previous;
    plat::SocketHandle socket;
    std::uint32_t capacity;
    std::uint32_t held;   // bytes at the front of data
    unsigned char* data;  // capacity bytes, allocated with the entry or the caller's
    bool callers;         // entry and data are the caller's: not freed here
};

std::int32_t ZU_VSCP_Transfer_Init();
std::int32_t ZU_VSCP_Transfer_Deinit();
std::int32_t ZU_VSCP_Transfer_AddSocket(plat::SocketHandle s, std::uint32_t capacity);
// The same in the caller's entry and capacity bytes of storage, which must
// stay until DelSocket: a registration that allocates nothing.
std::int32_t ZU_VSCP_Transfer_AddSocketIn(plat::SocketHandle s, TransferBuffer* entry, unsigned char* storage,
                                          std::uint32_t capacity);
std::int32_t ZU_VSCP_Transfer_DelSocket(plat::SocketHandle s);

constexpr std::uint32_t kNoBodyBound = 0xFFFFFFFFu;

// One message.  On success *headerText is the header text through its blank
// line, NUL-terminated, and *body (Content-Length + 1 bytes, a zero byte last) or none; both are
// the caller's, to be released with std::free.  On failure: none, none, 0.
// Each wait lasts at most the limit (none or 0/0: no limit of its own), no
// wait lasts past the deadline (ERR_VSCP_RECV_TIMEOUT), and a body announced
// longer than maxBody is refused before it is read (ERR_VSCP_HOLD_OVERFLOW).
std::int32_t ZU_VSCP_Transfer_Receive(plat::SocketHandle s, const WaitLimit* limit, char** headerText,
                                      unsigned char** body, std::int32_t* bodyLength, plat::SockAddrV4* sender,
                                      const plat::Deadline& deadline = plat::Deadline::Never(),
                                      std::uint32_t maxBody = kNoBodyBound);

// The same framing on a registered holding buffer (or one of the caller's,
// not registered) and bytes from source: what Receive does once it has the
// socket's entry, with no socket of its own.
std::int32_t ZU_VSCP_Transfer_ReceiveFrom(TransferBuffer* e, ByteSource& source, char** headerText,
                                          unsigned char** body, std::int32_t* bodyLength,
                                          std::uint32_t maxBody = kNoBodyBound);

// Bytes the socket's holding buffer holds now (-1 when not registered).
std::int32_t ZU_VSCP_Transfer_HeldBytes(plat::SocketHandle s);

}  // namespace zu::vscp
