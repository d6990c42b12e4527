/*
 * Carries out the raw socket calls with POSIX descriptors and reports failure as -1 or
 * kNoRawSocket. Receive, send, poll and accept are repeated when a signal interrupts them, so a
 * caller does not take EINTR for a broken connection.
 */
#include "raw_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace bench {

RawSocket RawConnect(const std::string& address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // inet_pton gives 1 only for a well-formed dotted IPv4 address, so a host name is refused
    // before a socket exists that would need closing.
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return kNoRawSocket;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return kNoRawSocket;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return kNoRawSocket;
    }
    return s;
}

long RawRecv(RawSocket s, void* buffer, std::size_t length) {
    ssize_t n;
    do {
        n = ::recv(static_cast<int>(s), buffer, length, 0);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long RawSend(RawSocket s, const void* data, std::size_t length) {
    ssize_t n;
    do {
        // With MSG_NOSIGNAL a send to a peer that has gone returns an error; otherwise SIGPIPE
        // would by default end the process.
        n = ::send(static_cast<int>(s), data, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

int RawWaitReadable(RawSocket s, int ms) {
    pollfd p{static_cast<int>(s), POLLIN, 0};
    int r;
    do {
        // An interrupted wait starts again with the full ms.
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    // With one descriptor poll gives at most 1. It does so for a hang-up or socket error too,
    // which the next receive then reports.
    return r < 0 ? -1 : r;
}

void RawClose(RawSocket s) { ::close(static_cast<int>(s)); }

bool RawSetNonBlocking(RawSocket s) {
    const int flags = ::fcntl(static_cast<int>(s), F_GETFL);
    return flags >= 0 && ::fcntl(static_cast<int>(s), F_SETFL, flags | O_NONBLOCK) == 0;
}

RawSocket RawListen(const std::string& address, std::uint16_t* port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return kNoRawSocket;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t len = sizeof at;
    if (s < 0) return kNoRawSocket;
    // sin_port is still 0, so bind lets the system choose a free port; getsockname writes it back
    // into at, where it is read below.
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(s, 128) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        ::close(s);
        return kNoRawSocket;
    }
    *port = ntohs(at.sin_port);
    return s;
}

RawSocket RawAccept(RawSocket listener) {
    int s;
    do {
        s = ::accept(static_cast<int>(listener), nullptr, nullptr);
    } while (s < 0 && errno == EINTR);
    return s < 0 ? kNoRawSocket : s;
}

}  // namespace bench
