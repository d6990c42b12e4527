#include "platform/net.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/wake_scope.h"
#include "platform/win32/win32_headers.h"

namespace plat {
namespace {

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

// WinSock does not end a select() when another thread shuts the socket down,
// which is how the library wakes a receive thread before joining it.  So
// sockets shut down here are marked until closed, and waits look at the mark
// between short slices of select().
class ShutdownMarks {
public:
    ShutdownMarks() { ::InitializeCriticalSection(&lock_); }
    ~ShutdownMarks() { ::DeleteCriticalSection(&lock_); }
    void Mark(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        if (std::find(marked_.begin(), marked_.end(), s) == marked_.end()) marked_.push_back(s);
        ::LeaveCriticalSection(&lock_);
    }
    void Clear(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        marked_.erase(std::remove(marked_.begin(), marked_.end(), s), marked_.end());
        ::LeaveCriticalSection(&lock_);
    }
    bool Marked(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        bool m = std::find(marked_.begin(), marked_.end(), s) != marked_.end();
        ::LeaveCriticalSection(&lock_);
        return m;
    }

private:
    CRITICAL_SECTION lock_;
    std::vector<SOCKET> marked_;
};

ShutdownMarks& Marks() {
    // Never destroyed: threads that run until the process ends may still wait.
    static ShutdownMarks* marks = new ShutdownMarks;
    return *marks;
}

// Longest select() between two looks at the shutdown mark.
constexpr unsigned long long kSliceUs = 20000;

// A new socket may carry the number of one closed elsewhere.
SocketHandle Fresh(SOCKET s) {
    if (s != INVALID_SOCKET) Marks().Clear(s);
    return Handle(s);
}

int SelectOnce(SOCKET s, WaitMode mode, unsigned long long us) {
    fd_set wanted, errors;
    FD_ZERO(&wanted);
    FD_ZERO(&errors);
    FD_SET(s, &wanted);
    // A connect that failed shows only in the exception set under WinSock;
    // counting it as ready makes the caller read the error, as poll does.
    FD_SET(s, &errors);
    timeval tv{static_cast<long>(us / 1000000ULL), static_cast<long>(us % 1000000ULL)};
    int r;
    switch (mode) {
        case WaitMode::Read: r = ::select(0, &wanted, nullptr, &errors, &tv); break;
        case WaitMode::Write: r = ::select(0, nullptr, &wanted, &errors, &tv); break;
        default: r = ::select(0, nullptr, nullptr, &wanted, &tv); break;
    }
    if (r == SOCKET_ERROR) return -1;
    return r == 0 ? 0 : 1;
}

}  // namespace

void NetStartup() {
    // Every start counts once in WinSock; the library never releases a start
    // that gave 2.2, and undoes at once one that gave anything else.
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) ::WSACleanup();
}

SocketHandle TcpSocket() {
    SocketHandle s = Fresh(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (s != kInvalidSocket && !NoteSocketMade(s)) {
        ::closesocket(Sock(s));
        return kInvalidSocket;
    }
    return s;
}

SocketHandle UdpSocket() { return Fresh(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }

int CloseSocket(SocketHandle s) {
    return CloseNoted(s, [](SocketHandle h) {
        int r = ::closesocket(Sock(h)) == 0 ? 0 : -1;
        Marks().Clear(Sock(h));
        return r;
    });
}

int ShutdownBoth(SocketHandle s) {
    int r = ::shutdown(Sock(s), SD_BOTH) == 0 ? 0 : -1;
    if (r == 0) Marks().Mark(Sock(s));
    return r;
}

bool SetNonBlocking(SocketHandle s, bool on) {
    u_long mode = on ? 1 : 0;
    return ::ioctlsocket(Sock(s), FIONBIO, &mode) == 0;
}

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

bool PendingError(SocketHandle s, int* error) {
    int value = 0;
    int len = sizeof value;
    if (::getsockopt(Sock(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &len) != 0) return false;
    *error = value;
    return true;
}

int WaitConnected(SocketHandle s, long ms, int* error) {
    *error = 0;
    const int w = WaitReadyMs(s, ms, WaitMode::Write);
    if (w <= 0) return w;
    return PendingError(s, error) ? 1 : -1;
}

int WaitReady(SocketHandle s, long seconds, long microseconds, WaitMode mode) {
    if (s == kInvalidSocket) return -1;
    const bool forever = seconds < 0;
    const unsigned long long total =
        forever ? 0 : static_cast<unsigned long long>(seconds) * 1000000ULL +
                          static_cast<unsigned long long>(microseconds < 0 ? 0 : microseconds);
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        // Shut down here: ready, and the next call on it reports the end.
        if (Marks().Marked(Sock(s))) return 1;
        unsigned long long us = kSliceUs;
        bool last = false;
        if (!forever) {
            unsigned long long spent = (::GetTickCount64() - start) * 1000ULL;
            unsigned long long left = spent >= total ? 0 : total - spent;
            if (left <= kSliceUs) {
                us = left;
                last = true;
            }
        }
        int r = SelectOnce(Sock(s), mode, us);
        if (r != 0 || last) return r;
    }
}

long Send(SocketHandle s, const void* data, std::size_t length) {
    int r = ::send(Sock(s), static_cast<const char*>(data), Length(length), 0);
    return r == SOCKET_ERROR ? -1 : r;
}

long Recv(SocketHandle s, void* buffer, std::size_t length) {
    int r = ::recv(Sock(s), static_cast<char*>(buffer), Length(length), 0);
    return r == SOCKET_ERROR ? -1 : r;
}

long SendNoWait(SocketHandle s, const ConstBuffer* parts, std::size_t count) {
    constexpr std::size_t kMaxParts = 16;
    WSABUF v[kMaxParts];
    if (count > kMaxParts) count = kMaxParts;
    for (std::size_t i = 0; i < count; ++i) {
        v[i].buf = static_cast<char*>(const_cast<void*>(parts[i].data));
        v[i].len = static_cast<ULONG>(Length(parts[i].length));
    }
    DWORD sent = 0;
    if (::WSASend(Sock(s), v, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) == SOCKET_ERROR) return -1;
    return static_cast<long>(sent);
}

bool LastErrorWouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }

int SetNoDelay(SocketHandle s, bool on) { return SetIntOption(s, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0) == 0 ? 0 : -1; }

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
        r = Length(length);
    }
    if (from) *from = FromNative(sin);
    return r;
}

int LastError() { return ::WSAGetLastError(); }

bool ParseIPv4(const char* text, std::uint32_t* addrNbo) {
    if (!text) return false;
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
    std::memcpy(&a, h->h_addr_list[0], sizeof a);
    *addrNbo = a;
    return true;
}

int BindAddr(SocketHandle s, const SockAddrV4& at) {
    sockaddr_in sin = ToNative(at);
    return ::bind(Sock(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 ? 0 : -1;
}

bool LocalAddr(SocketHandle s, SockAddrV4* out) {
    sockaddr_in sin{};
    int len = sizeof sin;
    if (::getsockname(Sock(s), reinterpret_cast<sockaddr*>(&sin), &len) != 0) return false;
    *out = FromNative(sin);
    return true;
}

int Listen(SocketHandle s, int backlog) { return ::listen(Sock(s), backlog) == 0 ? 0 : -1; }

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
