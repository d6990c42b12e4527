/*
 * Builds whole exchanges from single socket calls, which may move fewer bytes than asked.
 * RawSendAll and RawRecvExact loop until the given length has passed; RawStream::Run uses them to
 * open a stream whose bytes it then counts, and RawRemoteCall to make one HTTP-style request and
 * read its reply. Both open a connection of their own and close it whether or not the exchange
 * succeeds.
 */
#include "raw_client.h"

#include <cstdlib>
#include <cstring>

namespace bench {

bool RawSendAll(RawSocket s, const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const long n = RawSend(s, p, length);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// False also when the peer closes early; what came before that is already in buffer. A length of 0
// succeeds without touching the socket.
bool RawRecvExact(RawSocket s, void* buffer, std::size_t length) {
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        const long n = RawRecv(s, p, length);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void RawStream::Run(const std::string& address, std::uint16_t port, const Bytes& request,
                    const std::atomic<bool>& stop) {
    RawSocket s = RawConnect(address, port);
    unsigned char head[16];
    if (s == kNoRawSocket || !RawSendAll(s, request.data(), request.size()) ||
        !RawRecvExact(s, head, sizeof head)) {
        failed = true;
        if (s != kNoRawSocket) RawClose(s);
        return;
    }
    std::vector<unsigned char> buffer(102400);
    while (!stop.load(std::memory_order_relaxed)) {
        // On a silent stream up to 5 seconds can pass before stop is looked at again.
        const int ready = RawWaitReadable(s, 5000);
        if (ready < 0) break;
        if (ready == 0) continue;
        const long n = RawRecv(s, buffer.data(), buffer.size());
        if (n <= 0) break;
        bytes.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    }
    RawClose(s);
}

bool RawRemoteCall(const std::string& address, std::uint16_t port, const Bytes& request, Bytes* reply, Bytes* whole) {
    RawSocket s = RawConnect(address, port);
    if (s == kNoRawSocket) return false;
    bool ok = RawSendAll(s, request.data(), request.size());
    std::string header;
    char chunk[2048];
    std::size_t end = std::string::npos;
    while (ok && end == std::string::npos) {
        const long n = RawRecv(s, chunk, sizeof chunk);
        if (n <= 0) {
            ok = false;
            break;
        }
        header.append(chunk, static_cast<std::size_t>(n));
        // The search covers all that has come so far, so a blank line split between two receives
        // is still found.
        end = header.find("\r\n\r\n");
    }
    if (ok) {
        std::size_t length = 0;
        const std::size_t at = header.find("Content-Length:");
        // 15 is the length of "Content-Length:", and strtoul skips the space after it. A match
        // beyond the blank line belongs to the body and is ignored; length then stays 0 and no
        // more is read.
        if (at != std::string::npos && at < end) length = std::strtoul(header.c_str() + at + 15, nullptr, 10);
        reply->assign(header.begin() + static_cast<long>(end + 4), header.end());
        // The last receive may have brought part of the body: with a length of 500 and 120 bytes
        // here already, 380 are still to read.
        if (reply->size() < length) {
            const std::size_t have = reply->size();
            reply->resize(length);
            ok = RawRecvExact(s, reply->data() + have, length - have);
        }
        if (ok && whole) {
            whole->assign(header.begin(), header.begin() + static_cast<long>(end + 4));
            whole->insert(whole->end(), reply->begin(), reply->end());
        }
    }
    RawClose(s);
    return ok;
}

}  // namespace bench
