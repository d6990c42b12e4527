// Waits for a datagram socket to become readable or for a trigger, and
// receives what made it readable without ever blocking: a wake without a
// datagram only sends the caller back to its wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include "platform/net.h"

namespace plat {

class SocketWaiter {
public:
    SocketWaiter();
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;
    bool Valid() const;
    // Auto-reset: each Trigger wakes one Wait.
    void Trigger();
    enum class Woke { Socket, Trigger, Error };
    Woke Wait(SocketHandle s);

    // One datagram into buffer: *got bytes (at most length) from *from, and
    // *truncated when it was longer than the buffer.  Failed leaves the
    // error in LastError.
    enum class Received { Datagram, Nothing, Failed };
    static Received Receive(SocketHandle s, void* buffer, std::size_t length, SockAddrV4* from, long* got,
                            bool* truncated);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
