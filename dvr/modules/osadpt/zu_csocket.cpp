/*
 * Puts the platform's socket and lock calls behind integer results, 0 for success and otherwise -1
 * or an ERR_ code. Open comes first and stores the socket and the send limit; connecting and
 * sending read those fields back, and LimitMs turns the limit into milliseconds for each send. The
 * channel's deadline goes along with every connect and send, and Open leaves it as it was.
 */
#include "dvr/modules/osadpt/zu_csocket.h"

#include <new>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_diag.h"

namespace zu::vscp {
namespace {
constexpr const char* kDiagPath = "dvr/modules/osadpt/zu_csocket.cpp";
}

long LimitMs(const WaitLimit* limit) {
    if (!LimitApplies(limit)) return plat::Deadline::kForever;
    // Each part is tested on its own, so 5 seconds with -1 microseconds is refused although the
    // sum is positive.
    if (limit->seconds < 0 || limit->microseconds < 0) return kRefusedLimit;
    // Whole seconds carried out of the microseconds in 64 bits, and the sum
    // kept within what a 32-bit millisecond count holds.
    constexpr long long kLongestWaitMs = 1000000000LL;
    // The rest is rounded up, so that 1 microsecond becomes 1 ms and not a wait of zero. 1 second
    // and 1500001 microseconds give (1 + 1) * 1000 + 501 = 2501 ms.
    long long ms = (static_cast<long long>(limit->seconds) + limit->microseconds / 1000000) * 1000 +
                   (limit->microseconds % 1000000 + 999) / 1000;
    return static_cast<long>(ms > kLongestWaitMs ? kLongestWaitMs : ms);
}

// Returns 0 whatever TcpSocket gave; the later calls test the field against kInvalidSocket
// instead.
std::int32_t SocketChannel::Open(plat::SocketHandle s, const WaitLimit* limit) {
    socket = s == plat::kInvalidSocket ? plat::TcpSocket(plat::SocketMode::NonBlocking) : s;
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
    // Bounded, so that an unreachable recorder holds the caller for the
    // library's connect time-out and no longer.
    if (plat::ConnectWithin(socket, *address, kConnectTimeoutMs, deadline, &connectError) != plat::IoOutcome::Done)
        return -1;
    plat::SetNoDelay(socket, true);
    return 0;
}

std::int32_t SocketChannel::ConnectAndSend(const plat::SockAddrV4* address, const plat::ConstBuffer* parts,
                                           std::size_t count) {
    connectError = 0;
    if (socket == plat::kInvalidSocket || !address || !parts) {
        connectError = plat::LastError();
        return -1;
    }
    const WaitLimit limit{waitSeconds, waitMicroseconds};
    const long waitMs = LimitMs(&limit);
    // A refused limit stops only the send. The connect is still tried, so that its failure is
    // reported as -1 ahead of the send error.
    if (waitMs == kRefusedLimit) return Connect(address, static_cast<int>(sizeof *address)) != 0 ? -1 : ERR_SOCK_SEND_FAILED;
    // The call writes nothing after its request, so the no-delay option is
    // left to ConnectAndSend.
    bool connected = false;
    const plat::IoOutcome o =
        plat::ConnectAndSend(socket, *address, kConnectTimeoutMs, parts, count, waitMs, deadline, &connected,
                             &connectError);
    if (!connected) return o == plat::IoOutcome::Done ? 0 : -1;
    // From here the connection stood, so a time-out belongs to the send; one during the connect
    // has already returned -1.
    switch (o) {
    case plat::IoOutcome::Done: return 0;
    case plat::IoOutcome::TimedOut: return ERR_SOCK_SEND_TIMEOUT;
    default: return ERR_SOCK_SEND_FAILED;
    }
}

std::int32_t SocketChannel::GetSocket(plat::SocketHandle* out) const {
    if (!out) {
        // ZU_DIAG prints the number of this very line, so moving the statement changes the visible
        // output.
        ZU_DIAG(ERR_MCTP_INVALID_ARG);
        return ERR_MCTP_INVALID_ARG;
    }
    *out = socket;
    return 0;
}

std::int32_t SocketChannel::Send(const void* data, std::int32_t length, const plat::SockAddrV4* /*peer*/,
                                 int /*peerLength*/) {
    if (socket == plat::kInvalidSocket || !data || length == 0) return ERR_MCTP_INVALID_ARG;
    // Has to come before the cast below, where -1 would turn into a huge unsigned length.
    if (length < 0) return 0;
    const plat::ConstBuffer one{data, static_cast<std::size_t>(length)};
    return SendParts(&one, 1);
}

std::int32_t SocketChannel::SendParts(const plat::ConstBuffer* parts, std::size_t count) {
    if (socket == plat::kInvalidSocket || !parts) return ERR_MCTP_INVALID_ARG;
    const WaitLimit limit{waitSeconds, waitMicroseconds};
    const long waitMs = LimitMs(&limit);
    // A limit of 0/0 is not refused: it arrives as kForever and leaves the deadline as the only
    // bound.
    if (waitMs == kRefusedLimit) return ERR_SOCK_SEND_FAILED;
    switch (plat::SendAll(socket, parts, count, waitMs, deadline)) {
    case plat::IoOutcome::Done: return 0;
    case plat::IoOutcome::TimedOut: return ERR_SOCK_SEND_TIMEOUT;
    default: return ERR_SOCK_SEND_FAILED;
    }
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
    // The nothrow form turns lack of memory into a null pointer and a code, not an exception.
    return *section ? 0 : ERR_VSCP_NO_MEMORY;
}

// Clears the caller's pointer as well, so deleting the same variable twice does nothing the second
// time.
std::int32_t OsCriticalSection_Delete(OsCriticalSection** section) {
    if (section) {
        delete *section;
        *section = nullptr;
    }
    return 0;
}

// A null section takes no lock and still gives 0; Leave does the same, which keeps the pair
// balanced.
std::int32_t OsCriticalSection_Enter(OsCriticalSection* section) {
    if (section) section->Enter();
    return 0;
}

std::int32_t OsCriticalSection_Leave(OsCriticalSection* section) {
    if (section) section->Leave();
    return 0;
}

}  // namespace zu::vscp
