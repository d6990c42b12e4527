// Waits for a datagram socket to become readable or for a trigger.
#pragma once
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
