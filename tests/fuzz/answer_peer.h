// A loopback recorder for the harnesses of the binary protocol's readers:
// one connection at a time, it reads the 500-byte request block, writes the
// answer the harness set and closes, so the reader meets the bytes and then
// the end of the stream.  (Answers cut short or held back at every offset
// are the hostile sweep's cases in the test suite.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net.h"

namespace fuzz {

constexpr std::size_t kRequestBlock = 500;

class AnswerPeer {
public:
    static AnswerPeer& Instance() {
        static AnswerPeer* peer = new AnswerPeer();  // lives as long as the process
        return *peer;
    }

    // The next connections get these bytes.
    void Set(const std::uint8_t* data, std::size_t size) {
        std::lock_guard<std::mutex> g(lock_);
        answer_.assign(data, data + size);
    }

    const char* Address() const { return "127.0.0.1"; }
    std::uint16_t Port() const { return port_; }

private:
    AnswerPeer() {
        plat::NetStartup();
        std::uint32_t loopback = 0;
        plat::ParseIPv4(Address(), &loopback);
        listener_ = plat::TcpSocket();
        plat::SockAddrV4 at{};
        if (plat::BindAddr(listener_, plat::MakeAddr(loopback, 0)) != 0 || plat::Listen(listener_, 16) != 0 ||
            !plat::LocalAddr(listener_, &at))
            std::abort();
        port_ = static_cast<std::uint16_t>(((at.portNbo & 0xFF) << 8) | (at.portNbo >> 8));
        std::thread([this] { Serve(); }).detach();
    }

    void Serve() {
        for (;;) {
            plat::SocketHandle c = plat::Accept(listener_, nullptr);
            if (c == plat::kInvalidSocket) continue;
            std::vector<std::uint8_t> answer;
            {
                std::lock_guard<std::mutex> g(lock_);
                answer = answer_;
            }
            // The whole request first: closing with unread bytes would reset
            // the connection and could drop the answer before it is read.
            unsigned char request[kRequestBlock];
            std::size_t got = 0;
            while (got < sizeof request && plat::WaitReadyMs(c, 2000, plat::WaitMode::Read) == 1) {
                long n = plat::Recv(c, request + got, sizeof request - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            WriteAll(c, answer.data(), answer.size());
            plat::ShutdownBoth(c);
            plat::CloseSocket(c);
        }
    }

    static bool WriteAll(plat::SocketHandle c, const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            long k = plat::Send(c, p, n);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    plat::SocketHandle listener_ = plat::kInvalidSocket;
    std::uint16_t port_ = 0;
    std::mutex lock_;
    std::vector<std::uint8_t> answer_;
};

}  // namespace fuzz
