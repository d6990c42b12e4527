/*
 * Carries the portable socket calls over to WinSock for IPv4. Addresses and ports stay in network
 * byte order throughout, and failures come back as -1, false or an invalid handle, with the reason
 * usually left in the thread's WinSock error. Waits for readiness go through per-socket records
 * kept in the win32 namespace, so creating, closing, shutting down, listening, changing the mode
 * and Recv all report there to keep those records true. NetStartup has to succeed before the other
 * calls can work.
 */
#include "platform/net.h"

#include <climits>
#include <cstring>

#include "platform/wake_scope.h"
#include "platform/win32/socket_wait_win32.h"
#include "platform/win32/win32_headers.h"

namespace plat {
namespace {

// Both sides hold network byte order, so port and address are copied without swapping.
sockaddr_in ToNative(const SockAddrV4& a) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = a.portNbo;
    sin.sin_addr.s_addr = a.addrNbo;
    return sin;
}

SockAddrV4 FromNative(const sockaddr_in& sin) {
    SockAddrV4 a{};
    a.family = AF_INET;
    a.portNbo = sin.sin_port;
    a.addrNbo = sin.sin_addr.s_addr;
    return a;
}

SOCKET Sock(SocketHandle s) { return static_cast<SOCKET>(s); }

SocketHandle Handle(SOCKET s) {
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

// WinSock takes int lengths.
int Length(std::size_t n) { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

int SetIntOption(SocketHandle s, int level, int name, int value) {
    return ::setsockopt(Sock(s), level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

// A new socket may carry the number of one closed elsewhere.
SocketHandle Fresh(SOCKET s) {
    if (s != INVALID_SOCKET) win32::Forget(s);
    return Handle(s);
}

}  // namespace

void NetStartup() {
    // Every start counts once in WinSock; the library never releases a start
    // that gave 2.2, and undoes at once one that gave anything else.
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) ::WSACleanup();
}

SocketHandle TcpSocket(SocketMode mode) {
    SocketHandle s = Fresh(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (s == kInvalidSocket) return s;
    // A socket that cannot be noted or given its mode is closed here, so the caller gets either a
    // fully set-up socket or kInvalidSocket.
    if (!NoteSocketMade(s) || (mode == SocketMode::NonBlocking && !SetNonBlocking(s, true))) {
        CloseSocket(s);
        return kInvalidSocket;
    }
    return s;
}

SocketHandle UdpSocket() { return Fresh(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }

// Forgetting the record also wakes any wait still running on the socket, which then reports ready
// instead of outliving the handle.
int CloseSocket(SocketHandle s) {
    return CloseNoted(s, [](SocketHandle h) {
        // Forgotten first: once closed, the number may be another thread's.
        win32::Forget(Sock(h));
        return ::closesocket(Sock(h)) == 0 ? 0 : -1;
    });
}

int ShutdownBoth(SocketHandle s) {
    int r = ::shutdown(Sock(s), SD_BOTH) == 0 ? 0 : -1;
    // Waits running now and those started later all return ready at once, and the next call on the
    // socket reports its end. If shutdown fails, as on a socket that is not connected, waits go on
    // as before.
    if (r == 0) win32::StopWaits(Sock(s));
    return r;
}

// The mode has to be changed through the record, not by ioctlsocket alone: event selection makes a
// socket non-blocking, and after a wait the record decides whether to turn it back to blocking.
bool SetNonBlocking(SocketHandle s, bool on) { return win32::SetBlockingMode(Sock(s), on); }

ConnectStart StartConnect(SocketHandle s, const SockAddrV4& to) {
    sockaddr_in sin = ToNative(to);
    if (::connect(Sock(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) return ConnectStart::Done;
    int e = ::WSAGetLastError();
    return (e == WSAEWOULDBLOCK || e == WSAEINPROGRESS) ? ConnectStart::InProgress : ConnectStart::Failed;
}

int Connect(SocketHandle s, const SockAddrV4& to) {
    sockaddr_in sin = ToNative(to);
    return ::connect(Sock(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 ? 0 : -1;
}

// Reading SO_ERROR also clears it, so a second call no longer sees the same error.
bool PendingError(SocketHandle s, int* error) {
    int value = 0;
    int len = sizeof value;
    if (::getsockopt(Sock(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &len) != 0) return false;
    *error = value;
    return true;
}

// A result of 1 means that the connect has ended, not that it succeeded: a refused connect gives 1
// with WSAECONNREFUSED in *error. 0 is a timeout and -1 a failed wait.
int WaitConnected(SocketHandle s, long ms, int* error) {
    *error = 0;
    if (s == kInvalidSocket) return -1;
    int seen = -1;
    const int w = win32::WaitSocket(Sock(s), ms, WaitMode::Write, &seen);
    if (w <= 0) return w;
    // seen holds the outcome only when the wait learned it from a network event. When select() or
    // a stop ended the wait it is still -1, and the socket itself is asked.
    if (seen >= 0) {
        *error = seen;
        return 1;
    }
    return PendingError(s, error) ? 1 : -1;
}

// Negative seconds mean no limit, passed on as -1 ms.
int WaitReady(SocketHandle s, long seconds, long microseconds, WaitMode mode) {
    if (s == kInvalidSocket) return -1;
    long ms = -1;
    if (seconds >= 0) {
        // Microseconds round up, so a short wait does not become a mere poll: 0 s and 1 us give 1
        // ms, and 2 s and 1500 us give 2000 + 2 = 2002 ms.
        const long long total = static_cast<long long>(seconds) * 1000 + (microseconds < 0 ? 0 : (microseconds + 999) / 1000);
        // Longer waits are cut to what a 32-bit long holds, since a wrapped negative value would
        // mean no limit.
        ms = total > 0x7FFFFFFELL ? 0x7FFFFFFE : static_cast<long>(total);
    }
    return win32::WaitSocket(Sock(s), ms, mode, nullptr);
}

// May take fewer bytes than asked, if only because the length is capped at INT_MAX, so the caller
// has to go on from the returned count.
long Send(SocketHandle s, const void* data, std::size_t length) {
    int r = ::send(Sock(s), static_cast<const char*>(data), Length(length), 0);
    return r == SOCKET_ERROR ? -1 : r;
}

long Recv(SocketHandle s, void* buffer, std::size_t length) {
    int r = ::recv(Sock(s), static_cast<char*>(buffer), Length(length), 0);
    // NoteReceived makes system calls that could change the error, which the caller still reads
    // through LastError or LastErrorWouldBlock. The note tells the next read wait that it can rely
    // on a fresh read event.
    const int error = ::WSAGetLastError();
    win32::NoteReceived(Sock(s));
    ::WSASetLastError(error);
    return r == SOCKET_ERROR ? -1 : r;
}

// Not waiting comes from the socket's own non-blocking mode, as no flag here asks for it.
long SendNoWait(SocketHandle s, const ConstBuffer* parts, std::size_t count) {
    constexpr std::size_t kMaxParts = 16;
    WSABUF v[kMaxParts];
    // Parts past the sixteenth are left out of this call; the returned byte count shows the caller
    // where to go on.
    if (count > kMaxParts) count = kMaxParts;
    for (std::size_t i = 0; i < count; ++i) {
        v[i].buf = static_cast<char*>(const_cast<void*>(parts[i].data));
        v[i].len = static_cast<ULONG>(Length(parts[i].length));
    }
    DWORD sent = 0;
    if (::WSASend(Sock(s), v, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) == SOCKET_ERROR) return -1;
    return static_cast<long>(sent);
}

// The error is kept per thread and later WinSock calls may replace it, so ask right after the
// failed call.
bool LastErrorWouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }

int SetNoDelay(SocketHandle s, bool on) { return SetIntOption(s, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0) == 0 ? 0 : -1; }

// A send on a connect under way fails here (WSAENOTCONN), and a large
// send's last segment may wait for an acknowledgement without the option,
// so the connect is waited for and the option set first.
IoOutcome ConnectAndSend(SocketHandle s, const SockAddrV4& to, long limitMs, const ConstBuffer* parts,
                         std::size_t count, long waitMs, const Deadline& deadline, bool* connected, int* error) {
    *connected = false;
    // *connected is still false on this return, which lets the caller tell a failed connect from a
    // failed send.
    const IoOutcome o = ConnectWithin(s, to, limitMs, deadline, error);
    if (o != IoOutcome::Done) return o;
    *connected = true;
    SetNoDelay(s, true);
    return SendAll(s, parts, count, waitMs, deadline);
}

// A null address sends to the peer that the socket was connected to.
long SendTo(SocketHandle s, const void* data, std::size_t length, const SockAddrV4* to) {
    sockaddr_in sin{};
    if (to) sin = ToNative(*to);
    int r = ::sendto(Sock(s), static_cast<const char*>(data), Length(length), 0,
                     to ? reinterpret_cast<sockaddr*>(&sin) : nullptr, to ? sizeof sin : 0);
    return r == SOCKET_ERROR ? -1 : r;
}

long RecvFrom(SocketHandle s, void* buffer, std::size_t length, SockAddrV4* from, bool* truncated) {
    sockaddr_in sin{};
    int len = sizeof sin;
    int r = ::recvfrom(Sock(s), static_cast<char*>(buffer), Length(length), 0,
                       reinterpret_cast<sockaddr*>(&sin), &len);
    if (truncated) *truncated = false;
    if (r == SOCKET_ERROR) {
        // WinSock fills the buffer with the head of a longer datagram and
        // drops the rest: the same outcome as a cut datagram elsewhere.
        if (::WSAGetLastError() != WSAEMSGSIZE) return -1;
        if (truncated) *truncated = true;
        // A 1500-byte datagram read into 512 bytes returns 512 with *truncated set, and the
        // sender's address is still passed on.
        r = Length(length);
    }
    if (from) *from = FromNative(sin);
    return r;
}

int LastError() { return ::WSAGetLastError(); }

bool ParseIPv4(const char* text, std::uint32_t* addrNbo) {
    if (!text) return false;
    // inet_addr also accepts shortened forms: "127.1" reads as 127.0.0.1.
    unsigned long a = ::inet_addr(text);
    if (a == INADDR_NONE) return false;
    *addrNbo = static_cast<std::uint32_t>(a);
    return true;
}

void FormatIPv4(std::uint32_t addrNbo, char out[16]) {
    in_addr a{};
    a.s_addr = addrNbo;
    // inet_ntoa's text lives in a buffer of the calling thread.
    const char* text = ::inet_ntoa(a);
    if (!text) {
        out[0] = '\0';
        return;
    }
    std::strncpy(out, text, 15);
    out[15] = '\0';
}

bool ResolveFirstIPv4(const char* name, std::uint32_t* addrNbo) {
    if (!name) return false;
    // gethostbyname's record belongs to the calling thread under WinSock.
    const hostent* h = ::gethostbyname(name);
    if (!h || h->h_addrtype != AF_INET || h->h_length != 4 || !h->h_addr_list || !h->h_addr_list[0]) return false;
    std::uint32_t a = 0;
    // The record's bytes are already in network order; memcpy avoids assuming that they are
    // aligned.
    std::memcpy(&a, h->h_addr_list[0], sizeof a);
    *addrNbo = a;
    return true;
}

int BindAddr(SocketHandle s, const SockAddrV4& at) {
    sockaddr_in sin = ToNative(at);
    return ::bind(Sock(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 ? 0 : -1;
}

// After a bind to port 0 this tells which port the system chose.
bool LocalAddr(SocketHandle s, SockAddrV4* out) {
    sockaddr_in sin{};
    int len = sizeof sin;
    if (::getsockname(Sock(s), reinterpret_cast<sockaddr*>(&sin), &len) != 0) return false;
    *out = FromNative(sin);
    return true;
}

int Listen(SocketHandle s, int backlog) {
    if (::listen(Sock(s), backlog) != 0) return -1;
    // Sockets accepted from a listener inherit its event selection, so a noted listener gives its
    // selection up after each wait.
    win32::NoteListening(Sock(s));
    return 0;
}

SocketHandle Accept(SocketHandle s, SockAddrV4* from) {
    sockaddr_in sin{};
    int len = sizeof sin;
    SOCKET a = ::accept(Sock(s), reinterpret_cast<sockaddr*>(&sin), &len);
    if (a == INVALID_SOCKET) return kInvalidSocket;
    if (from) *from = FromNative(sin);
    return Fresh(a);
}

int SetReuseAddr(SocketHandle s, bool on) { return SetIntOption(s, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0) == 0 ? 0 : -1; }

int JoinGroup(SocketHandle s, std::uint32_t groupNbo) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = groupNbo;
    // The system picks the interface. LeaveGroup names the same one, as a membership is dropped by
    // group and interface together.
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(Sock(s), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m) == 0 ? 0 : -1;
}

int LeaveGroup(SocketHandle s, std::uint32_t groupNbo) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = groupNbo;
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(Sock(s), IPPROTO_IP, IP_DROP_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m) == 0 ? 0 : -1;
}

int SetBroadcast(SocketHandle s, bool on) { return SetIntOption(s, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0) == 0 ? 0 : -1; }

// WinSock takes a DWORD here where other systems take a byte.
int SetMulticastLoop(SocketHandle s, bool on) { return SetIntOption(s, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0) == 0 ? 0 : -1; }

}  // namespace plat
