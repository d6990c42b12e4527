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
    // The socket stays non-blocking, as event selection made it: Receive
    // relies on that.
    ::WSAEventSelect(sock, nullptr, 0);
    if (r == WAIT_OBJECT_0) return Woke::Socket;
    if (r == WAIT_OBJECT_0 + 1) return Woke::Trigger;
    return Woke::Error;
}

SocketWaiter::Received SocketWaiter::Receive(SocketHandle s, void* buffer, std::size_t length, SockAddrV4* from,
                                             long* got, bool* truncated) {
    // Also for a socket not yet waited on.
    u_long nonBlocking = 1;
    ::ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &nonBlocking);
    sockaddr_in sin{};
    int len = sizeof sin;
    int cap = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    int r = ::recvfrom(static_cast<SOCKET>(s), static_cast<char*>(buffer), cap, 0, reinterpret_cast<sockaddr*>(&sin),
                       &len);
    *got = 0;
    *truncated = false;
    if (r == SOCKET_ERROR) {
        int e = ::WSAGetLastError();
        if (e == WSAEWOULDBLOCK) return Received::Nothing;
        // The buffer holds the head of a longer datagram, the rest is gone.
        if (e != WSAEMSGSIZE) return Received::Failed;
        *truncated = true;
        r = cap;
    }
    *from = SockAddrV4{};
    from->family = AF_INET;
    from->portNbo = sin.sin_port;
    from->addrNbo = sin.sin_addr.s_addr;
    *got = r;
    return Received::Datagram;
}

}  // namespace plat
