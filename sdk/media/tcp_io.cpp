/*
 * Gives non-blocking sockets connect, send and receive calls that wait for a limited time.
 * Tcp_Connect leaves its socket non-blocking, and Tcp_Recv relies on that to return with what has
 * arrived instead of waiting for a full buffer.
 */
#include "sdk/media/tcp_io.h"

#include "sdk/common/trace.h"

namespace zu {

namespace {
// Bounds each single wait, not a whole call: a send in several parts can take longer.
constexpr long kWaitMs = 10000;
}

plat::SocketHandle Tcp_Connect(const char* address, std::int32_t port) {
    std::uint32_t addr = 0;
    if (!plat::ParseIPv4(address, &addr)) return plat::kInvalidSocket;
    plat::SocketHandle s = plat::TcpSocket();
    if (s == plat::kInvalidSocket) return s;
    bool ok = plat::SetNonBlocking(s, true);
    if (ok) {
        plat::ConnectStart start = plat::StartConnect(s, plat::MakeAddr(addr, static_cast<std::uint16_t>(port)));
        ok = start != plat::ConnectStart::Failed;
        if (ok) {
            int err = 0;
            // A socket also turns writable when its connect fails, so only the pending error tells
            // success.
            ok = plat::WaitReadyMs(s, kWaitMs, plat::WaitMode::Write) == 1 && plat::PendingError(s, &err) &&
                 err == 0;
        }
    }
    if (!ok) {
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    return s;
}

bool Tcp_Send(plat::SocketHandle s, const void* data, std::int32_t length) {
    if (s == plat::kInvalidSocket || !data || length <= 0) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    std::int32_t sent = 0;
    while (sent < length) {
        // Send may take only a part, so the wait is repeated: of 1024 bytes, 600 may go first and
        // 424 next.
        if (plat::WaitReadyMs(s, kWaitMs, plat::WaitMode::Write) != 1) return false;
        long n = plat::Send(s, p + sent, static_cast<std::size_t>(length - sent));
        if (n <= 0) {
            Trace("Tcp_Send().WSAGetLastError(): 0x%08X\n", plat::LastError());
            return false;
        }
        sent += static_cast<std::int32_t>(n);
    }
    return true;
}

bool Tcp_Recv(plat::SocketHandle s, void* buffer, std::int32_t* length) {
    if (!length) return false;
    if (s == plat::kInvalidSocket || !buffer || *length <= 0) {
        *length = 0;
        return false;
    }
    if (plat::WaitReadyMs(s, kWaitMs, plat::WaitMode::Read) != 1) {
        *length = 0;
        return false;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    std::int32_t got = 0;
    while (got < *length) {
        long n = plat::Recv(s, p + got, static_cast<std::size_t>(*length - got));
        // Ends the loop once nothing more is waiting: with 3000 bytes there for a request of
        // 10240, length becomes 3000. A close or an error at the first read still gives true, with
        // length 0.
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
    if (s == plat::kInvalidSocket) return;
    plat::ShutdownBoth(s);
    plat::CloseSocket(s);
}

}  // namespace zu
