/*
 * Waits on a datagram socket and a pipe together, so another thread can end the wait by writing a
 * byte to the pipe. The caller alternates the wait with a receive that never blocks. The pipe is
 * the only state kept between calls; the socket stays the caller's.
 */
#include "platform/socket_waiter.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

struct SocketWaiter::Impl {
    int pipe[2] = {-1, -1};
};

SocketWaiter::SocketWaiter() : impl_(new Impl) {
    // Non-blocking at both ends: a trigger must not stall on a full pipe, and the drain in Wait
    // ends when read finds the pipe empty.
    if (::pipe2(impl_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) impl_->pipe[0] = impl_->pipe[1] = -1;
}

SocketWaiter::~SocketWaiter() {
    if (impl_->pipe[0] >= 0) ::close(impl_->pipe[0]);
    if (impl_->pipe[1] >= 0) ::close(impl_->pipe[1]);
}

bool SocketWaiter::Valid() const { return impl_->pipe[0] >= 0; }

void SocketWaiter::Trigger() {
    char c = 1;
    // A full pipe already holds a pending trigger.
    ssize_t r = ::write(impl_->pipe[1], &c, 1);
    (void)r;
}

SocketWaiter::Woke SocketWaiter::Wait(SocketHandle s) {
    pollfd p[2] = {};
    p[0].fd = static_cast<int>(s);
    p[0].events = POLLIN;
    // poll skips a negative descriptor, so without a pipe only the socket ends the wait.
    p[1].fd = impl_->pipe[0];
    p[1].events = POLLIN;
    for (;;) {
        int r = ::poll(p, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Woke::Error;
        // The socket goes first; a trigger pending at the same time stays in the pipe for the next
        // Wait.
        if (p[0].revents) return Woke::Socket;
        if (p[1].revents) {
            char buf[64];
            // Empties the pipe, so triggers that piled up end one wait together.
            while (::read(impl_->pipe[0], buf, sizeof buf) > 0) {
            }
            return Woke::Trigger;
        }
    }
}

SocketWaiter::Received SocketWaiter::Receive(SocketHandle s, void* buffer, std::size_t length, SockAddrV4* from,
                                             long* got, bool* truncated) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    ssize_t r;
    do {
        // MSG_TRUNC: the datagram's real length, to tell a cut one.
        r = ::recvfrom(static_cast<int>(s), buffer, length, MSG_DONTWAIT | MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&sin), &len);
    } while (r < 0 && errno == EINTR);
    *got = 0;
    *truncated = false;
    if (r < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Received::Nothing : Received::Failed;
    *from = SockAddrV4{};
    from->family = AF_INET;
    from->portNbo = sin.sin_port;
    // Port and address stay in network byte order.
    from->addrNbo = sin.sin_addr.s_addr;
    *truncated = static_cast<std::size_t>(r) > length;
    *got = static_cast<long>(*truncated ? length : static_cast<std::size_t>(r));
    return Received::Datagram;
}

}  // namespace plat
