#include "platform/socket_waiter.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plat {

struct SocketWaiter::Impl {
    int pipe[2] = {-1, -1};
};

SocketWaiter::SocketWaiter() : impl_(new Impl) {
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
    p[1].fd = impl_->pipe[0];
    p[1].events = POLLIN;
    for (;;) {
        int r = ::poll(p, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Woke::Error;
        if (p[0].revents) return Woke::Socket;
        if (p[1].revents) {
            char buf[64];
            while (::read(impl_->pipe[0], buf, sizeof buf) > 0) {
            }
            return Woke::Trigger;
        }
    }
}

}  // namespace plat
