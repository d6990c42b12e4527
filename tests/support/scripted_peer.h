// A recorder stand-in for one exchange: a loopback server whose handler the
// test writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/server/loopback.h"
#include "sim/server/tcp_server.h"

namespace test {

// The server starts inside the constructor, so whatever the handler captures must be ready before
// this object is built.
struct ScriptedPeer {
    sim::TcpServer server;
    explicit ScriptedPeer(sim::TcpServer::Handler handler) {
        server.Start(sim::PickLoopbackAddress(0), 0, std::move(handler));
    }
    const char* Address() const { return server.Address().c_str(); }
    std::int32_t Port() const { return server.Port(); }
};

// Eight bytes, both fields little-endian: packSize 0x01020304 gives 04 03 02 01, and errorcode -1
// gives four FF bytes after it.
inline std::vector<unsigned char> RespHead(std::uint32_t packSize, std::int32_t errorcode) {
    std::vector<unsigned char> v(8);
    for (int i = 0; i < 4; ++i) v[i] = static_cast<unsigned char>(packSize >> (8 * i));
    // The cast to unsigned makes the shift of a negative code fill with zeros.
    for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(errorcode) >> (8 * i));
    return v;
}

}  // namespace test
