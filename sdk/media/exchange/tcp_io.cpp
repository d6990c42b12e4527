/*
 * Connects, sends and receives on non-blocking sockets, with the waits capped by the caller's
 * deadline. A handle from Tcp_Connect serves Tcp_Send and Tcp_Recv and ends in Tcp_Close. Failures
 * come back as an invalid handle or false, not as error codes.
 */
#include "sdk/media/exchange/tcp_io.h"

#include "sdk/common/trace.h"

namespace zu {

namespace {
constexpr long kWaitMs = kTcpWaitSeconds * 1000;
}

plat::SocketHandle Tcp_Connect(const char* address, std::int32_t port, const plat::Deadline& deadline) {
    std::uint32_t addr = 0;
    if (!plat::ParseIPv4(address, &addr)) return plat::kInvalidSocket;
    plat::SocketHandle s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    if (s == plat::kInvalidSocket) return s;
    if (plat::ConnectWithin(s, plat::MakeAddr(addr, static_cast<std::uint16_t>(port)), kWaitMs, deadline) !=
        plat::IoOutcome::Done) {
        // The caller never sees this handle, so a failed or late connect must close it here or
        // leak it.
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    plat::SetNoDelay(s, true);
    return s;
}

bool Tcp_Send(plat::SocketHandle s, const void* data, std::int32_t length, const plat::Deadline& deadline) {
    if (s == plat::kInvalidSocket || !data || length <= 0) return false;
    plat::IoOutcome o = plat::SendAll(s, data, static_cast<std::size_t>(length), kWaitMs, deadline);
    if (o == plat::IoOutcome::Failed) Trace("Tcp_Send().WSAGetLastError(): 0x%08X\n", plat::LastError());
    return o == plat::IoOutcome::Done;
}

bool Tcp_Recv(plat::SocketHandle s, void* buffer, std::int32_t* length, const plat::Deadline& deadline, long waitMs) {
    if (!length) return false;
    if (s == plat::kInvalidSocket || !buffer || *length <= 0) {
        *length = 0;
        return false;
    }
    if (plat::WaitReadyMs(s, deadline.Cap(waitMs), plat::WaitMode::Read) != 1) {
        *length = 0;
        return false;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    std::int32_t got = 0;
    // The one wait is behind us; the loop drains what is there. With 100 bytes asked for and 60
    // arrived, the next Recv brings nothing and *length becomes 60. True alone does not promise
    // bytes, so callers must look at *length as well.
    while (got < *length) {
        long n = plat::Recv(s, p + got, static_cast<std::size_t>(*length - got));
        if (n <= 0) {
            Trace("WSAGetLastError() = 0x%08X\n", plat::LastError());
            break;
        }
        got += static_cast<std::int32_t>(n);
    }
    *length = got;
    return true;
}

void Tcp_Close(plat::SocketHandle s) {
    // Lets the result of a failed Tcp_Connect be passed in without a check.
    if (s == plat::kInvalidSocket) return;
    plat::ShutdownBoth(s);
    plat::CloseSocket(s);
}

}  // namespace zu
