// Sockets: the only view of the OS socket library that the rest of the code has.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/deadline.h"

namespace plat {

using SocketHandle = std::intptr_t;
constexpr SocketHandle kInvalidSocket = -1;

// Same 16-byte layout as the socket library's IPv4 address record.
struct SockAddrV4 {
    std::uint16_t family;   // 2 (AF_INET)
    std::uint16_t portNbo;  // network byte order
    std::uint32_t addrNbo;  // network byte order
    std::uint8_t zero[8];
};
static_assert(sizeof(SockAddrV4) == 16, "IPv4 socket address record");

SockAddrV4 MakeAddr(std::uint32_t addrNbo, std::uint16_t portHost);

enum class WaitMode { Read = 0, Write = 1, Except = 2 };

// Starts the socket library asking for 2.2; a start that grants another
// version is undone at once.  Never released.  No effect where there is none.
void NetStartup();

// A TCP socket; NonBlocking is the mode ConnectWithin and ConnectAndSend
// need, given at birth where the system can (no call of its own).
enum class SocketMode { Blocking, NonBlocking };
SocketHandle TcpSocket(SocketMode mode = SocketMode::Blocking);
SocketHandle UdpSocket();
int CloseSocket(SocketHandle s);
int ShutdownBoth(SocketHandle s);
bool SetNonBlocking(SocketHandle s, bool on);

enum class ConnectStart { Done, InProgress, Failed };
ConnectStart StartConnect(SocketHandle s, const SockAddrV4& to);
// Plain connect on a blocking socket: 0 or -1.
int Connect(SocketHandle s, const SockAddrV4& to);
// Pending error of a connect (SO_ERROR); false when it cannot be read.
bool PendingError(SocketHandle s, int* error);
// The end of a connect that was in progress: 1 it ended (*error: 0
// connected, else the connect's error), 0 time ran out, -1 the wait or the
// reading of the error failed (see LastError).  Negative ms waits forever.
int WaitConnected(SocketHandle s, long ms, int* error);

// 1 ready, 0 time ran out, -1 socket error.  Negative seconds wait forever.
int WaitReady(SocketHandle s, long seconds, long microseconds, WaitMode mode);
// Milliseconds; negative waits forever.
inline int WaitReadyMs(SocketHandle s, long ms, WaitMode mode) {
    return ms < 0 ? WaitReady(s, -1, 0, mode) : WaitReady(s, ms / 1000, (ms % 1000) * 1000, mode);
}

// Byte counts, 0 = peer closed (receive only), -1 = error (see LastError).
long Send(SocketHandle s, const void* data, std::size_t length);
long Recv(SocketHandle s, void* buffer, std::size_t length);

// One piece of a gather write.
struct ConstBuffer {
    const void* data;
    std::size_t length;
};
// One gather write that never waits for room: the bytes taken (possibly
// fewer than offered), -1 on error; LastErrorWouldBlock tells a full socket.
// On Windows the socket must be non-blocking (ConnectWithin leaves it so).
long SendNoWait(SocketHandle s, const ConstBuffer* parts, std::size_t count);
// The last call failed only because it would have had to wait.
bool LastErrorWouldBlock();
// Nagle's algorithm off: a request leaves at once, whatever the peer's
// acknowledgement timing.
int SetNoDelay(SocketHandle s, bool on);
long SendTo(SocketHandle s, const void* data, std::size_t length, const SockAddrV4* to);
// Datagram sockets only.  *truncated tells that the datagram was longer
// than the buffer.
long RecvFrom(SocketHandle s, void* buffer, std::size_t length, SockAddrV4* from, bool* truncated);

// The platform's last socket error number (WinSock numbers on Windows).
int LastError();

// inet_addr semantics: false for texts it refuses (and for 255.255.255.255).
bool ParseIPv4(const char* text, std::uint32_t* addrNbo);
// inet_ntoa: dotted text, at most 15 characters and a NUL.
void FormatIPv4(std::uint32_t addrNbo, char out[16]);
// First IPv4 address of a host name (gethostbyname).
bool ResolveFirstIPv4(const char* name, std::uint32_t* addrNbo);

int BindAny(SocketHandle s, std::uint16_t portHost);  // INADDR_ANY
int BindAddr(SocketHandle s, const SockAddrV4& at);
bool LocalAddr(SocketHandle s, SockAddrV4* out);
int Listen(SocketHandle s, int backlog);
SocketHandle Accept(SocketHandle s, SockAddrV4* from);
int SetReuseAddr(SocketHandle s, bool on);
int JoinGroup(SocketHandle s, std::uint32_t groupNbo);
int LeaveGroup(SocketHandle s, std::uint32_t groupNbo);
int SetBroadcast(SocketHandle s, bool on);
int SetMulticastLoop(SocketHandle s, bool on);

// ---- The socket toolkit (net_common.cpp), built on the calls above. ----

enum class IoOutcome {
    Done,      // connected, or every byte sent, or bytes received
    TimedOut,  // a wait ran out, or the deadline
    Failed,    // a socket error
    Closed,    // receive only: the peer ended the stream
};

// Connects a socket of TcpSocket(SocketMode::NonBlocking) within limitMs
// (never past the deadline): a non-blocking start, a wait until writable,
// then the pending error.  The socket stays non-blocking; SendAll and
// RecvSome rely on that.  *error (optional) gets the platform's error of a
// failure, 0 after a time-out.
IoOutcome ConnectWithin(SocketHandle s, const SockAddrV4& to, long limitMs, const Deadline& deadline,
                        int* error = nullptr);

// ConnectWithin, then SendAll of the pieces (each wait for room within
// waitMs), in as few system calls as the system allows: where a write may be
// tried on a connect still under way, it is, and the connect is waited for
// only when that write finds it unfinished (on loopback it never does).
// *connected tells which step the outcome is of: false, the connect's (its
// error in *error, as ConnectWithin gives it), true, the sending's.  Nagle's
// algorithm does not hold the request, but it may have left without the
// no-delay option: a caller that writes more on the socket sets it first.
IoOutcome ConnectAndSend(SocketHandle s, const SockAddrV4& to, long limitMs, const ConstBuffer* parts,
                         std::size_t count, long waitMs, const Deadline& deadline, bool* connected,
                         int* error = nullptr);

// Sends every byte of the pieces, in order.  A wait for room happens only
// when the socket has none, and each lasts at most waitMs (negative: no limit
// of its own) and never past the deadline, so a peer that stops reading
// fails the send within one wait.
IoOutcome SendAll(SocketHandle s, const ConstBuffer* parts, std::size_t count, long waitMs,
                  const Deadline& deadline);
inline IoOutcome SendAll(SocketHandle s, const void* data, std::size_t length, long waitMs,
                         const Deadline& deadline) {
    ConstBuffer one{data, length};
    return SendAll(s, &one, 1, waitMs, deadline);
}

// One wait until readable (waitMs, negative: no limit of its own; never past
// the deadline), then one receive of at most length bytes into *got.
IoOutcome RecvSome(SocketHandle s, void* buffer, std::size_t length, long waitMs, const Deadline& deadline,
                   std::size_t* got);

}  // namespace plat
