#include "platform/socket_waiter.h"

#include "platform/win32/win32_headers.h"

namespace plat {

struct SocketWaiter::Impl {
    HANDLE trigger = nullptr;     // auto-reset
    WSAEVENT socketEvent = WSA_INVALID_EVENT;
};

SocketWaiter::SocketWaiter() : impl_(new Impl) {
    impl_->trigger = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    impl_->socketEvent = ::WSACreateEvent();
}

SocketWaiter::~SocketWaiter() {
    if (impl_->trigger) ::CloseHandle(impl_->trigger);
    if (impl_->socketEvent != WSA_INVALID_EVENT) ::WSACloseEvent(impl_->socketEvent);
}

bool SocketWaiter::Valid() const { return impl_->trigger && impl_->socketEvent != WSA_INVALID_EVENT; }

void SocketWaiter::Trigger() { ::SetEvent(impl_->trigger); }

SocketWaiter::Woke SocketWaiter::Wait(SocketHandle s) {
    if (!Valid()) return Woke::Error;
    SOCKET sock = static_cast<SOCKET>(s);
    if (::WSAEventSelect(sock, impl_->socketEvent, FD_READ | FD_CLOSE) != 0) return Woke::Error;
    // The socket first: when both are ready, the datagram wins, as elsewhere.
    HANDLE handles[2] = {impl_->socketEvent, impl_->trigger};
    DWORD r = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    WSANETWORKEVENTS seen{};
    ::WSAEnumNetworkEvents(sock, impl_->socketEvent, &seen);  // also resets the event
    // Event selection made the socket non-blocking; give it back as it came
    // (the sockets waited on here are blocking ones).
    ::WSAEventSelect(sock, nullptr, 0);
    u_long blocking = 0;
    ::ioctlsocket(sock, FIONBIO, &blocking);
    if (r == WAIT_OBJECT_0) return Woke::Socket;
    if (r == WAIT_OBJECT_0 + 1) return Woke::Trigger;
    return Woke::Error;
}

}  // namespace plat
