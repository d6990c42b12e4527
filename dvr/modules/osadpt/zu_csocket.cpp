#include "dvr/modules/osadpt/zu_csocket.h"

#include <new>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_diag.h"

namespace zu::vscp {
namespace {
constexpr const char* kDiagPath = "dvr/modules/osadpt/zu_csocket.cpp";
}

int WaitWithLimit(plat::SocketHandle s, const WaitLimit& limit, plat::WaitMode mode) {
    if (limit.seconds < 0 || limit.microseconds < 0) return -1;
    // Whole seconds carried out of the microseconds in 64 bits, and the sum
    // kept within what the platform's wait can count in milliseconds.
    constexpr long long kLongestWaitSeconds = 1000000;
    long long seconds = static_cast<long long>(limit.seconds) + limit.microseconds / 1000000;
    if (seconds > kLongestWaitSeconds) seconds = kLongestWaitSeconds;
    long microseconds = limit.microseconds % 1000000;
    return plat::WaitReady(s, static_cast<long>(seconds), microseconds, mode);
}

std::int32_t SocketChannel::Open(plat::SocketHandle s, const WaitLimit* limit) {
    socket = s == plat::kInvalidSocket ? plat::TcpSocket() : s;
    waitSeconds = limit ? limit->seconds : 0;
    waitMicroseconds = limit ? limit->microseconds : 0;
    return 0;
}

std::int32_t SocketChannel::Connect(const plat::SockAddrV4* address, int addressLength) {
    connectError = 0;
    if (socket == plat::kInvalidSocket || !address || addressLength < static_cast<int>(sizeof(plat::SockAddrV4))) {
        connectError = plat::LastError();
        return -1;
    }
    // Non-blocking start and a bounded wait, so that an unreachable recorder
    // holds the caller for the library's connect time-out and no longer.
    bool ok = plat::SetNonBlocking(socket, true);
    if (ok) {
        plat::ConnectStart start = plat::StartConnect(socket, *address);
        if (start == plat::ConnectStart::Failed) {
            ok = false;
        } else if (start == plat::ConnectStart::InProgress) {
            int err = 0;
            int w = plat::WaitReadyMs(socket, kConnectTimeoutMs, plat::WaitMode::Write);
            if (w != 1) {
                ok = false;
            } else if (!plat::PendingError(socket, &err) || err != 0) {
                connectError = err;
                ok = false;
            }
        }
    }
    if (!ok && connectError == 0) connectError = plat::LastError();
    // The rest of the call uses blocking sends and receives under waits.
    if (!plat::SetNonBlocking(socket, false)) ok = false;
    return ok ? 0 : -1;
}

std::int32_t SocketChannel::GetSocket(plat::SocketHandle* out) const {
    if (!out) {
        ZU_DIAG(ERR_MCTP_INVALID_ARG);
        return ERR_MCTP_INVALID_ARG;
    }
    *out = socket;
    return 0;
}

std::int32_t SocketChannel::Send(const void* data, std::int32_t length, const plat::SockAddrV4* peer, int peerLength) {
    if (socket == plat::kInvalidSocket || !data || length == 0) return ERR_MCTP_INVALID_ARG;
    if (length < 0) return 0;
    const WaitLimit limit{waitSeconds, waitMicroseconds};
    const auto* p = static_cast<const unsigned char*>(data);
    std::int32_t sent = 0;
    while (sent < length) {
        if (LimitApplies(&limit)) {
            int w = WaitWithLimit(socket, limit, plat::WaitMode::Write);
            if (w < 0) return ERR_SOCK_SEND_FAILED;
            if (w == 0) return ERR_SOCK_SEND_TIMEOUT;
        }
        std::size_t rest = static_cast<std::size_t>(length - sent);
        long n = (peer && peerLength > 0) ? plat::SendTo(socket, p + sent, rest, peer) : plat::Send(socket, p + sent, rest);
        if (n < 0) return ERR_SOCK_SEND_FAILED;
        sent += static_cast<std::int32_t>(n);
    }
    return 0;
}

std::int32_t SocketChannel::Close() {
    if (socket != plat::kInvalidSocket) plat::CloseSocket(socket);
    return 0;
}

std::int32_t SocketLibraryStartup() {
    plat::NetStartup();
    return 0;
}

std::int32_t OsCriticalSection_Init(OsCriticalSection** section, void* /*ignored*/) {
    if (!section) return ERR_VSCP_NULL_ARG;
    *section = new (std::nothrow) OsCriticalSection();
    return *section ? 0 : ERR_VSCP_NO_MEMORY;
}

std::int32_t OsCriticalSection_Delete(OsCriticalSection** section) {
    if (section) {
        delete *section;
        *section = nullptr;
    }
    return 0;
}

std::int32_t OsCriticalSection_Enter(OsCriticalSection* section) {
    if (section) section->Enter();
    return 0;
}

std::int32_t OsCriticalSection_Leave(OsCriticalSection* section) {
    if (section) section->Leave();
    return 0;
}

}  // namespace zu::vscp
