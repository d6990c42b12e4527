// Exact-length receive of the remote-call stack, and where its bytes come
// from: a socket, or bytes already in memory (so that the message framing
// can be fed without one).
#pragma once
#include <cstddef>
#include <cstdint>

#include "dvr/modules/osadpt/zu_csocket.h"
#include "platform/deadline.h"
#include "platform/net.h"

namespace zu::vscp {

class ByteSource {
public:
    // Up to n bytes (n >= 1) after at most one wait: Done with *got >= 1,
    // else how the wait or the stream ended.
    virtual plat::IoOutcome Some(void* into, std::size_t n, std::size_t* got) = 0;

protected:
    ~ByteSource() = default;
};

// A socket's bytes, each wait bounded by waitMs (negative: none of its own)
// and all of them by the deadline.
class SocketSource final : public ByteSource {
public:
    SocketSource(plat::SocketHandle s, long waitMs, const plat::Deadline& deadline)
        : s_(s), waitMs_(waitMs), deadline_(deadline) {}
    plat::IoOutcome Some(void* into, std::size_t n, std::size_t* got) override {
        return plat::RecvSome(s_, into, n, waitMs_, deadline_, got);
    }

private:
    plat::SocketHandle s_;
    long waitMs_;
    const plat::Deadline& deadline_;
};

// Exactly size bytes from the source: 0, ERR_VSCP_RECV_TIMEOUT when a wait
// ran out, ERR_VSCP_RECV_FAILED when the stream ended or failed first.
std::int32_t ZU_SOCKET_RecvFrom(ByteSource& source, void* buffer, std::int32_t size);

// Reads exactly size bytes into buffer; each readiness wait is bounded by the
// limit (none or 0/0: no limit of its own) and all of them by the deadline.
// sender, when given, is zero-filled: on the stream sockets of this stack the
// sender is the connected peer.
std::int32_t ZU_SOCKET_Recv(plat::SocketHandle s, const WaitLimit* limit, void* buffer, std::int32_t size,
                            plat::SockAddrV4* sender, const plat::Deadline& deadline = plat::Deadline::Never());

}  // namespace zu::vscp
