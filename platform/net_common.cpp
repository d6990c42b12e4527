// The half of the socket layer that is the same on every system: address
// records and the bounded connect, send and receive, written once over the
// primitives of the backends.
#include <cstring>

#include "platform/net.h"
#include "platform/wake_scope.h"

namespace plat {

SockAddrV4 MakeAddr(std::uint32_t addrNbo, std::uint16_t portHost) {
    SockAddrV4 a{};
    a.family = 2;  // AF_INET on every system served
    const unsigned char port[2] = {static_cast<unsigned char>(portHost >> 8), static_cast<unsigned char>(portHost)};
    std::memcpy(&a.portNbo, port, sizeof port);
    a.addrNbo = addrNbo;
    return a;
}

int BindAny(SocketHandle s, std::uint16_t portHost) { return BindAddr(s, MakeAddr(0, portHost)); }

IoOutcome ConnectWithin(SocketHandle s, const SockAddrV4& to, long limitMs, const Deadline& deadline, int* error) {
    int unused = 0;
    int& err = error ? *error : unused;
    err = 0;
    if (s == kInvalidSocket) {
        err = LastError();
        return IoOutcome::Failed;
    }
    // A wake that came before the connect ended found nothing to shut down.
    auto connected = [] { return WakeScope::CurrentWoken() ? IoOutcome::Failed : IoOutcome::Done; };
    switch (StartConnect(s, to)) {
    case ConnectStart::Done: return connected();
    case ConnectStart::Failed: err = LastError(); return IoOutcome::Failed;
    case ConnectStart::InProgress: break;
    }
    int pending = 0;
    int w = WaitConnected(s, deadline.Cap(limitMs < 0 ? 0 : limitMs), &pending);
    if (w == 0) return IoOutcome::TimedOut;
    if (w < 0) {
        err = LastError();
        return IoOutcome::Failed;
    }
    if (pending != 0) {
        err = pending;
        return IoOutcome::Failed;
    }
    return connected();
}

IoOutcome SendAll(SocketHandle s, const ConstBuffer* parts, std::size_t count, long waitMs,
                  const Deadline& deadline) {
    if (s == kInvalidSocket) return IoOutcome::Failed;
    // The pieces still to go; the first one may be partly sent.
    constexpr std::size_t kMaxParts = 8;
    ConstBuffer rest[kMaxParts];
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (parts[i].length == 0) continue;
        if (n == kMaxParts) return IoOutcome::Failed;
        rest[n++] = parts[i];
    }
    std::size_t first = 0;
    while (first < n) {
        long sent = SendNoWait(s, rest + first, n - first);
        if (sent < 0) {
            if (!LastErrorWouldBlock()) return IoOutcome::Failed;
            sent = 0;
        }
        auto left = static_cast<std::size_t>(sent);
        while (first < n && left >= rest[first].length) left -= rest[first++].length;
        if (first < n) {
            rest[first].data = static_cast<const unsigned char*>(rest[first].data) + left;
            rest[first].length -= left;
        }
        if (first < n && sent == 0) {
            // Full: wait for room, within one wait and the deadline.
            if (deadline.Expired()) return IoOutcome::TimedOut;
            int w = WaitReadyMs(s, deadline.Cap(waitMs), WaitMode::Write);
            if (w == 0) return IoOutcome::TimedOut;
            if (w < 0) return IoOutcome::Failed;
        }
    }
    return IoOutcome::Done;
}

IoOutcome RecvSome(SocketHandle s, void* buffer, std::size_t length, long waitMs, const Deadline& deadline,
                   std::size_t* got) {
    *got = 0;
    if (s == kInvalidSocket) return IoOutcome::Failed;
    for (;;) {
        if (deadline.Expired()) return IoOutcome::TimedOut;
        int w = WaitReadyMs(s, deadline.Cap(waitMs), WaitMode::Read);
        if (w == 0) return IoOutcome::TimedOut;
        if (w < 0) return IoOutcome::Failed;
        long r = Recv(s, buffer, length);
        if (r > 0) {
            *got = static_cast<std::size_t>(r);
            return IoOutcome::Done;
        }
        if (r == 0) return IoOutcome::Closed;
        // Readiness that another reader took, or a blocking wait's wake-up.
        if (!LastErrorWouldBlock()) return IoOutcome::Failed;
    }
}

}  // namespace plat
