// Helpers of the harnesses: a cutter that hands the input out in pieces of
// sizes the input itself chooses, and a loopback socket that carries the
// input to a reader and then closes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/net.h"

namespace fuzz {

class Pieces {
public:
    // The first byte chooses the piece sizes; the rest is the data.
    Pieces(const std::uint8_t* data, std::size_t size)
        : state_(size ? data[0] * 2654435761u + 1 : 1), data_(size ? data + 1 : data), left_(size ? size - 1 : 0) {}
    bool Empty() const { return left_ == 0; }
    // Up to want bytes (at least 1 while data is left).
    std::size_t Take(std::size_t want, const std::uint8_t** at) {
        state_ = state_ * 1103515245u + 12345u;
        std::size_t n = 1 + (state_ >> 16) % 61;
        if ((state_ >> 8) & 1) n = want;
        if (n > want) n = want;
        if (n > left_) n = left_;
        *at = data_;
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    std::uint32_t state_;
    const std::uint8_t* data_;
    std::size_t left_;
};

// Feeds a reader of the Missing/Next/Got kind from the pieces until it has
// decided (Got returned something else than more) or the input ends.
template <typename Reader, typename Step>
Step Feed(Pieces& in, Reader& reader, Step more) {
    Step step = more;
    while (step == more && !in.Empty()) {
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(reader.Missing(), &at);
        std::memcpy(reader.Next(), at, n);
        step = reader.Got(n);
    }
    return step;
}

// A connected socket whose peer has written the bytes and closed.  The
// bytes must fit the socket buffers (a few tens of kilobytes).
inline plat::SocketHandle Carry(const std::uint8_t* data, std::size_t size) {
    struct Listener {
        plat::SocketHandle s = plat::kInvalidSocket;
        plat::SockAddrV4 at{};
        Listener() {
            plat::NetStartup();
            std::uint32_t loopback = 0;
            plat::ParseIPv4("127.0.0.1", &loopback);
            s = plat::TcpSocket();
            if (plat::BindAddr(s, plat::MakeAddr(loopback, 0)) != 0 || plat::Listen(s, 16) != 0 ||
                !plat::LocalAddr(s, &at))
                std::abort();
        }
    };
    static Listener l;
    plat::SocketHandle c = plat::TcpSocket();
    if (plat::Connect(c, l.at) != 0) std::abort();
    plat::SocketHandle peer = plat::Accept(l.s, nullptr);
    if (peer == plat::kInvalidSocket) std::abort();
    for (std::size_t sent = 0; sent < size;) {
        long n = plat::Send(peer, data + sent, size - sent);
        if (n <= 0) std::abort();
        sent += static_cast<std::size_t>(n);
    }
    plat::CloseSocket(peer);
    // The readers take sockets of Tcp_Connect, which stay non-blocking.
    plat::SetNonBlocking(c, true);
    return c;
}

}  // namespace fuzz
