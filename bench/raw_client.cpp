#include "raw_client.h"

#include <cstdlib>
#include <cstring>

namespace bench {

plat::SocketHandle RawConnect(const std::string& address, std::uint16_t port) {
    std::uint32_t nbo = 0;
    if (!plat::ParseIPv4(address.c_str(), &nbo)) return plat::kInvalidSocket;
    plat::SocketHandle s = plat::TcpSocket();
    if (s == plat::kInvalidSocket) return s;
    if (plat::Connect(s, plat::MakeAddr(nbo, port)) != 0) {
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    return s;
}

bool RawSendAll(plat::SocketHandle s, const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const long n = plat::Send(s, p, length);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool RawRecvExact(plat::SocketHandle s, void* buffer, std::size_t length) {
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        const long n = plat::Recv(s, p, length);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void RawStream::Run(const std::string& address, std::uint16_t port, const Bytes& request,
                    const std::atomic<bool>& stop) {
    plat::SocketHandle s = RawConnect(address, port);
    unsigned char head[16];
    if (s == plat::kInvalidSocket || !RawSendAll(s, request.data(), request.size()) ||
        !RawRecvExact(s, head, sizeof head)) {
        failed = true;
        if (s != plat::kInvalidSocket) plat::CloseSocket(s);
        return;
    }
    std::vector<unsigned char> buffer(102400);
    while (!stop.load(std::memory_order_relaxed)) {
        const int ready = plat::WaitReady(s, 5, 0, plat::WaitMode::Read);
        if (ready < 0) break;
        if (ready == 0) continue;
        const long n = plat::Recv(s, buffer.data(), buffer.size());
        if (n <= 0) break;
        bytes.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    }
    plat::CloseSocket(s);
}

bool RawRemoteCall(const std::string& address, std::uint16_t port, const Bytes& request, Bytes* reply) {
    plat::SocketHandle s = RawConnect(address, port);
    if (s == plat::kInvalidSocket) return false;
    bool ok = RawSendAll(s, request.data(), request.size());
    std::string header;
    char chunk[2048];
    std::size_t end = std::string::npos;
    while (ok && end == std::string::npos) {
        const long n = plat::Recv(s, chunk, sizeof chunk);
        if (n <= 0) {
            ok = false;
            break;
        }
        header.append(chunk, static_cast<std::size_t>(n));
        end = header.find("\r\n\r\n");
    }
    if (ok) {
        std::size_t length = 0;
        const std::size_t at = header.find("Content-Length:");
        if (at != std::string::npos && at < end) length = std::strtoul(header.c_str() + at + 15, nullptr, 10);
        reply->assign(header.begin() + static_cast<long>(end + 4), header.end());
        if (reply->size() < length) {
            const std::size_t have = reply->size();
            reply->resize(length);
            ok = RawRecvExact(s, reply->data() + have, length - have);
        }
    }
    plat::CloseSocket(s);
    return ok;
}

}  // namespace bench
