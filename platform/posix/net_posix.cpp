/*
 * Implements the socket calls on POSIX descriptors, with poll for the waits. A failed system call
 * leaves its reason in errno, which LastError and LastErrorWouldBlock read, so ask them before
 * making another call. TCP sockets are reported to the wake scope when made, and CloseSocket goes
 * through it too. ConnectAndSend ties the parts together: it starts the connect, tries a write,
 * waits only if that write could not go, and leaves the remainder to SendAll.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/wake_scope.h"

namespace plat {
namespace {

sockaddr_in ToNative(const SockAddrV4& a) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    // Port and address are already in network byte order, so no htons or htonl belongs here.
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

int Fd(SocketHandle s) { return static_cast<int>(s); }

}  // namespace

void NetStartup() {}

SocketHandle TcpSocket(SocketMode mode) {
    // Close-on-exec is set in the same call, so a program started by another thread meanwhile
    // cannot inherit the descriptor.
    const int flags = SOCK_STREAM | SOCK_CLOEXEC | (mode == SocketMode::NonBlocking ? SOCK_NONBLOCK : 0);
    int fd = ::socket(AF_INET, flags, 0);
    if (fd < 0) return kInvalidSocket;
    if (!NoteSocketMade(fd)) {
        ::close(fd);
        return kInvalidSocket;
    }
    return fd;
}

SocketHandle UdpSocket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? kInvalidSocket : fd;
}

int CloseSocket(SocketHandle s) {
    return CloseNoted(s, [](SocketHandle h) { return ::close(Fd(h)); });
}

// The descriptor stays open: a thread waiting on the connected socket wakes up, and the number
// cannot be reused under it.
int ShutdownBoth(SocketHandle s) { return ::shutdown(Fd(s), SHUT_RDWR); }

bool SetNonBlocking(SocketHandle s, bool on) {
    // One call rather than reading and writing the flags.
    int value = on ? 1 : 0;
    return ::ioctl(Fd(s), FIONBIO, &value) == 0;
}

ConnectStart StartConnect(SocketHandle s, const SockAddrV4& to) {
    sockaddr_in sin = ToNative(to);
    if (::connect(Fd(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) return ConnectStart::Done;
    // The usual answer of a non-blocking connect; its real outcome comes later through
    // WaitConnected.
    return (errno == EINPROGRESS || errno == EWOULDBLOCK) ? ConnectStart::InProgress
                                                          : ConnectStart::Failed;
}

int Connect(SocketHandle s, const SockAddrV4& to) {
    sockaddr_in sin = ToNative(to);
    int r;
    do {
        r = ::connect(Fd(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

bool PendingError(SocketHandle s, int* error) {
    int value = 0;
    socklen_t len = sizeof value;
    // Reading SO_ERROR also clears it, so a second call would report 0.
    if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &value, &len) != 0) return false;
    *error = value;
    return true;
}

int WaitConnected(SocketHandle s, long ms, int* error) {
    *error = 0;
    // poll skips negative descriptors and would merely sleep out the time.
    if (s < 0) return -1;
    pollfd p{};
    p.fd = Fd(s);
    p.events = POLLOUT;
    // poll takes an int, so where long is 64 bits a larger wait is cut to about 24.8 days.
    const int timeout = ms < 0 ? -1 : ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
    int r;
    do {
        r = ::poll(&p, 1, timeout);
    } while (r < 0 && errno == EINTR);
    // poll's 0 and -1 already mean time-out and failure here.
    if (r <= 0) return r;
    if (p.revents & POLLNVAL) return -1;
    // A connect that failed raises POLLERR; only then is its error worth a
    // call to read.
    if (p.revents & (POLLERR | POLLHUP)) return PendingError(s, error) ? 1 : -1;
    // Writable without an error flag means connected, and *error is still 0.
    return 1;
}

int WaitReady(SocketHandle s, long seconds, long microseconds, WaitMode mode) {
    if (s < 0) return -1;
    pollfd p{};
    p.fd = Fd(s);
    switch (mode) {
        case WaitMode::Read: p.events = POLLIN; break;
        case WaitMode::Write: p.events = POLLOUT; break;
        case WaitMode::Except: p.events = POLLPRI; break;
    }
    // Microseconds are rounded up, so a short wait does not turn into none: 1 gives 1 ms, 1500
    // gives 2 ms.
    int timeout = seconds < 0 ? -1 : static_cast<int>(seconds * 1000 + (microseconds + 999) / 1000);
    for (;;) {
        int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (p.revents & POLLNVAL) return -1;
        // Errors and hang-ups make the socket "ready": the next call reports them.
        return 1;
    }
}

long Send(SocketHandle s, const void* data, std::size_t length) {
    ssize_t r;
    do {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed could raise SIGPIPE
        // and end the process.
        r = ::send(Fd(s), data, length, MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

long Recv(SocketHandle s, void* buffer, std::size_t length) {
    ssize_t r;
    do {
        r = ::recv(Fd(s), buffer, length, 0);
    } while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

long SendNoWait(SocketHandle s, const ConstBuffer* parts, std::size_t count) {
    constexpr std::size_t kMaxParts = 16;
    iovec v[kMaxParts];
    // Pieces past the sixteenth are not offered; the caller sees a smaller byte count and sends
    // them later.
    if (count > kMaxParts) count = kMaxParts;
    for (std::size_t i = 0; i < count; ++i) {
        v[i].iov_base = const_cast<void*>(parts[i].data);
        v[i].iov_len = parts[i].length;
    }
    msghdr m{};
    m.msg_iov = v;
    m.msg_iovlen = count;
    ssize_t r;
    do {
        // MSG_DONTWAIT applies to this call alone, so it returns at once even on a blocking
        // socket.
        r = ::sendmsg(Fd(s), &m, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

// The two numbers are equal on Linux, but POSIX lets them differ.
bool LastErrorWouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

int SetNoDelay(SocketHandle s, bool on) {
    int v = on ? 1 : 0;
    return ::setsockopt(Fd(s), IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

// The first write doubles as the test of the connect: bytes taken prove it done, would-block
// leaves the question to WaitConnected, and another error ends the call. Until *connected is set,
// each failure belongs to the connect step.
IoOutcome ConnectAndSend(SocketHandle s, const SockAddrV4& to, long limitMs, const ConstBuffer* parts,
                         std::size_t count, long waitMs, const Deadline& deadline, bool* connected, int* error) {
    int unused = 0;
    int& err = error ? *error : unused;
    err = 0;
    *connected = false;
    if (s == kInvalidSocket) return IoOutcome::Failed;
    const ConnectStart start = StartConnect(s, to);
    if (start == ConnectStart::Failed) {
        err = errno;
        return IoOutcome::Failed;
    }
    // A wake that came before the connect ended found nothing to shut down.
    if (WakeScope::CurrentWoken()) return IoOutcome::Failed;
    // A write on a connect under way is refused with EAGAIN, or fails with
    // the connect's own error; one that takes bytes shows the connect done.
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += parts[i].length;
    bool underWay = start == ConnectStart::InProgress;
    long taken = 0;
    // With nothing to send there is no write to test the connect, so one in progress is always
    // waited for below.
    if (total > 0) {
        taken = SendNoWait(s, parts, count);
        if (taken < 0 && !LastErrorWouldBlock()) {
            err = errno;
            return IoOutcome::Failed;
        }
        // Would-block took no bytes. underWay keeps its value, so a connect that was done at the
        // start is not waited for.
        if (taken < 0) taken = 0;
        else underWay = false;
    }
    if (underWay) {
        int pending = 0;
        // A negative limit counts as 0 here, not as forever.
        const int w = WaitConnected(s, deadline.Cap(limitMs < 0 ? 0 : limitMs), &pending);
        if (w == 0) return IoOutcome::TimedOut;
        if (w < 0 || pending != 0) {
            // A failed wait has its reason in errno; a connect that ended badly has it in pending.
            err = w < 0 ? errno : pending;
            return IoOutcome::Failed;
        }
        if (WakeScope::CurrentWoken()) return IoOutcome::Failed;
    }
    *connected = true;
    // What the first write left goes in more writes: without the option
    // Nagle's algorithm could hold the last of them for an acknowledgement.
    constexpr std::size_t kMaxParts = 8;
    ConstBuffer rest[kMaxParts];
    std::size_t n = 0;
    auto skip = static_cast<std::size_t>(taken);
    for (std::size_t i = 0; i < count; ++i) {
        // Drops the pieces already sent, and empty ones. With pieces of 10 and 20 bytes and 14
        // taken, the first is skipped, leaving 4, and the second goes on from byte 4 with 16 to
        // send.
        if (skip >= parts[i].length) {
            skip -= parts[i].length;
            continue;
        }
        // SendAll accepts no more than eight non-empty pieces either; keep the two limits in step.
        if (n == kMaxParts) return IoOutcome::Failed;
        rest[n++] = {static_cast<const unsigned char*>(parts[i].data) + skip, parts[i].length - skip};
        skip = 0;
    }
    if (n == 0) return IoOutcome::Done;
    SetNoDelay(s, true);
    return SendAll(s, rest, n, waitMs, deadline);
}

long SendTo(SocketHandle s, const void* data, std::size_t length, const SockAddrV4* to) {
    sockaddr_in sin{};
    // Without an address sendto works like send and needs a connected socket.
    if (to) sin = ToNative(*to);
    ssize_t r;
    do {
        r = ::sendto(Fd(s), data, length, MSG_NOSIGNAL, to ? reinterpret_cast<sockaddr*>(&sin) : nullptr,
                     to ? sizeof sin : 0);
    } while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

long RecvFrom(SocketHandle s, void* buffer, std::size_t length, SockAddrV4* from, bool* truncated) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    ssize_t r;
    do {
        // MSG_TRUNC makes Linux return the datagram's full length even when the buffer is shorter:
        // 150 bytes into a buffer of 100 return 150, which the code below turns into *truncated
        // and 100.
        r = ::recvfrom(Fd(s), buffer, length, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sin), &len);
    } while (r < 0 && errno == EINTR);
    // Set before the error return, so the caller does not read an old value.
    if (truncated) *truncated = false;
    if (r < 0) return -1;
    if (from) *from = FromNative(sin);
    if (static_cast<std::size_t>(r) > length) {
        if (truncated) *truncated = true;
        r = static_cast<ssize_t>(length);
    }
    return static_cast<long>(r);
}

int LastError() { return errno; }

bool ParseIPv4(const char* text, std::uint32_t* addrNbo) {
    if (!text) return false;
    // inet_addr also takes short forms: 127.1 is read as 127.0.0.1.
    in_addr_t a = ::inet_addr(text);
    if (a == INADDR_NONE) return false;
    *addrNbo = a;
    return true;
}

void FormatIPv4(std::uint32_t addrNbo, char out[16]) {
    in_addr a{};
    a.s_addr = addrNbo;
    if (!::inet_ntop(AF_INET, &a, out, 16)) out[0] = '\0';
}

bool ResolveFirstIPv4(const char* name, std::uint32_t* addrNbo) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return false;
    bool ok = false;
    for (addrinfo* p = res; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            *addrNbo = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    ::freeaddrinfo(res);
    return ok;
}

int BindAddr(SocketHandle s, const SockAddrV4& at) {
    sockaddr_in sin = ToNative(at);
    return ::bind(Fd(s), reinterpret_cast<sockaddr*>(&sin), sizeof sin);
}

bool LocalAddr(SocketHandle s, SockAddrV4* out) {
    sockaddr_in sin{};
    // In and out: getsockname reads the room available from it, so it must be set beforehand.
    socklen_t len = sizeof sin;
    if (::getsockname(Fd(s), reinterpret_cast<sockaddr*>(&sin), &len) != 0) return false;
    *out = FromNative(sin);
    return true;
}

int Listen(SocketHandle s, int backlog) { return ::listen(Fd(s), backlog); }

SocketHandle Accept(SocketHandle s, SockAddrV4* from) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    int fd;
    do {
        // On Linux the new socket does not inherit the listener's non-blocking mode, so it starts
        // out blocking.
        fd = ::accept4(Fd(s), reinterpret_cast<sockaddr*>(&sin), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kInvalidSocket;
    if (from) *from = FromNative(sin);
    return fd;
}

int SetReuseAddr(SocketHandle s, bool on) {
    int v = on ? 1 : 0;
    return ::setsockopt(Fd(s), SOL_SOCKET, SO_REUSEADDR, &v, sizeof v);
}

int JoinGroup(SocketHandle s, std::uint32_t groupNbo) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = groupNbo;
    // No particular interface: the system picks one for the group.
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(Fd(s), IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
}

int LeaveGroup(SocketHandle s, std::uint32_t groupNbo) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = groupNbo;
    // Names the same group and interface as JoinGroup, so that the drop matches that membership.
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(Fd(s), IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m);
}

int SetBroadcast(SocketHandle s, bool on) {
    int v = on ? 1 : 0;
    // Without this option a send to a broadcast address is refused with EACCES.
    return ::setsockopt(Fd(s), SOL_SOCKET, SO_BROADCAST, &v, sizeof v);
}

int SetMulticastLoop(SocketHandle s, bool on) {
    // This option traditionally takes an unsigned char, unlike the int options above.
    unsigned char v = on ? 1 : 0;
    return ::setsockopt(Fd(s), IPPROTO_IP, IP_MULTICAST_LOOP, &v, sizeof v);
}

}  // namespace plat
