#include "platform/interrupt.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plat {

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
int g_wake[2] = {-1, -1};  // the handler writes a byte to wake a waiter

void OnInterrupt(int) {
    const int saved = errno;
    g_interrupted = 1;
    if (g_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(g_wake[1], &byte, 1);
    }
    errno = saved;
}
}  // namespace

void CatchInterrupts() {
    if (g_wake[0] < 0 && ::pipe(g_wake) == 0) {
        for (int fd : g_wake) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second one takes the default way
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return g_interrupted != 0; }

bool WaitForInterrupt(std::uint32_t ms) {
    if (Interrupted()) return true;
    // Without the pipe (interrupts not caught) this is a plain wait; a
    // signal cutting it short is seen in the flag.
    pollfd p{g_wake[0], POLLIN, 0};
    ::poll(&p, g_wake[0] < 0 ? 0 : 1, static_cast<int>(ms));
    return Interrupted();
}

}  // namespace plat
