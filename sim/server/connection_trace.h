// What a server tells an observer about one accepted connection: every byte
// in both directions as it passed, and who closed first.  The capture
// recorder is the observer; servers without one pay nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/net.h"

namespace sim {

class ConnectionTrace {
public:
    virtual ~ConnectionTrace() = default;
    virtual void FromClient(const unsigned char* data, std::size_t n) = 0;
    virtual void ToClient(const unsigned char* data, std::size_t n) = 0;
    virtual void ClientClosed() = 0;  // the client's end of stream was read
    virtual void ServerClosed() = 0;  // the server shut the connection down
};

class ConnectionTap {
public:
    virtual ~ConnectionTap() = default;
    // A trace for a connection just accepted, or null to leave it alone.
    virtual std::shared_ptr<ConnectionTrace> Accepted(const plat::SockAddrV4& client,
                                                      const plat::SockAddrV4& server) = 0;
};

}  // namespace sim
