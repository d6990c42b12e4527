#include "sim/server/loopback.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/net.h"

namespace sim {

std::string PickLoopbackAddress(std::uint16_t port) {
    plat::NetStartup();  // the probe sockets below need it on Windows
    static std::atomic<std::uint32_t> next{[] {
        std::random_device rd;
        return static_cast<std::uint32_t>(rd()) & 0x00FFFFFFu;
    }()};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::uint32_t n = next.fetch_add(1) & 0x00FFFFFFu;
        unsigned b = (n >> 16) & 0xFF, c = (n >> 8) & 0xFF, d = n & 0xFF;
        if (b == 0 || d == 0 || d == 255) continue;
        char text[32];
        std::snprintf(text, sizeof text, "127.%u.%u.%u", b, c, d);
        if (port == 0) return text;
        std::uint32_t addr = 0;
        plat::ParseIPv4(text, &addr);
        plat::SocketHandle s = plat::TcpSocket();
        int r = plat::BindAddr(s, plat::MakeAddr(addr, port));
        plat::CloseSocket(s);
        if (r == 0) return text;
    }
    return "127.0.0.1";
}

}  // namespace sim
