// Helpers of the remote-call stack's tests: byte texts, and a loopback peer
// that writes a script of chunks to whoever connects.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"
#include "platform/net.h"
#include "platform/thread.h"
#include "sim/server/loopback.h"
#include "sim/server/tcp_server.h"

namespace test {

using Bytes = std::vector<unsigned char>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes operator+(Bytes a, const Bytes& b) { return Cat(std::move(a), b); }
inline Bytes Pattern(std::size_t n, unsigned seed = 7) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
    return v;
}

// A client configuration as a device makes it: that address and port, 5 s waits.
inline zu::vscp::MctpClientConfig ConfigFor(std::uint32_t addressNbo, std::uint16_t port) {
    zu::vscp::MctpClientConfig c{};
    c.addressNbo = addressNbo;
    c.port = port;
    c.socket = -1;
    c.timeout = {5, 0};
    return c;
}

// Accepts connections and writes the chunks to each, pauseMs apart; then
// closes, or with holdOpen waits until the other side closes.
class StreamPeer {
public:
    StreamPeer(std::vector<Bytes> chunks, bool holdOpen = false, unsigned pauseMs = 30)
        : chunks_(std::move(chunks)), holdOpen_(holdOpen), pauseMs_(pauseMs) {
        server_.Start(sim::PickLoopbackAddress(0), 0, [this](sim::Connection& c) {
            for (std::size_t i = 0; i < chunks_.size(); ++i) {
                if (i) plat::SleepMs(pauseMs_);
                if (!c.WriteAll(chunks_[i])) return;
            }
            if (holdOpen_) {
                unsigned char sink[64];
                while (c.ReadSome(sink, sizeof sink, 100) >= 0) {
                }
            }
        });
    }
    // A connected blocking socket, or -1.
    plat::SocketHandle Connect() const {
        std::uint32_t addr = 0;
        plat::ParseIPv4(server_.Address().c_str(), &addr);
        plat::SocketHandle s = plat::TcpSocket();
        if (plat::Connect(s, plat::MakeAddr(addr, server_.Port())) != 0) {
            plat::CloseSocket(s);
            return plat::kInvalidSocket;
        }
        return s;
    }
    std::uint32_t AddressNbo() const {
        std::uint32_t addr = 0;
        plat::ParseIPv4(server_.Address().c_str(), &addr);
        return addr;
    }
    std::uint16_t Port() const { return server_.Port(); }

private:
    std::vector<Bytes> chunks_;
    bool holdOpen_;
    unsigned pauseMs_;
    sim::TcpServer server_;
};

}  // namespace test
