/*
 * Carries out the raw socket calls on Winsock, which must be started first and has its own handle
 * type and int lengths. RawConnect and RawListen, where a caller gets its first socket, go through
 * Started; the other calls take a socket and so rely on that having happened. Sock and Length
 * convert the arguments, and failures come back as -1 or kNoRawSocket.
 */
#include "raw_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace bench {

namespace {
SOCKET Sock(RawSocket s) { return static_cast<SOCKET>(s); }
// A length above the int range is cut to its maximum rather than turning negative. The call then
// moves less than asked, and a looping caller such as RawSendAll sends the rest.
int Length(std::size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n); }
bool Started() {
    // A local static is initialised once even when several threads arrive together, so WSAStartup
    // runs once and its result, failure included, holds for the rest of the process.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
}  // namespace

RawSocket RawConnect(const std::string& address, std::uint16_t port) {
    if (!Started()) return kNoRawSocket;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = ::inet_addr(address.c_str());
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kNoRawSocket;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::closesocket(s);
        return kNoRawSocket;
    }
    return static_cast<RawSocket>(s);
}

long RawRecv(RawSocket s, void* buffer, std::size_t length) {
    const int n = ::recv(Sock(s), static_cast<char*>(buffer), Length(length), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

long RawSend(RawSocket s, const void* data, std::size_t length) {
    const int n = ::send(Sock(s), static_cast<const char*>(data), Length(length), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

int RawWaitReadable(RawSocket s, int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Sock(s), &readable);
    // The microseconds take only what is left of a second: 5000 ms gives 5 and 0, 100 ms gives 0
    // and 100000.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument. select changes the set it is given, which is why the set
    // is built afresh on each call.
    const int r = ::select(0, &readable, nullptr, nullptr, &tv);
    return r == SOCKET_ERROR ? -1 : r;
}

void RawClose(RawSocket s) { ::closesocket(Sock(s)); }

bool RawSetNonBlocking(RawSocket s) {
    u_long on = 1;
    return ::ioctlsocket(Sock(s), FIONBIO, &on) == 0;
}

RawSocket RawListen(const std::string& address, std::uint16_t* port) {
    if (!Started()) return kNoRawSocket;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = ::inet_addr(address.c_str());
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int len = sizeof at;
    if (s == INVALID_SOCKET) return kNoRawSocket;
    // The port in at is 0 until getsockname fills in the one that bind was given by the system.
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(s, 128) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        ::closesocket(s);
        return kNoRawSocket;
    }
    *port = ntohs(at.sin_port);
    return static_cast<RawSocket>(s);
}

RawSocket RawAccept(RawSocket listener) {
    const SOCKET s = ::accept(Sock(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? kNoRawSocket : static_cast<RawSocket>(s);
}

}  // namespace bench
