/*
 * Answers a connection with one prepared reply: the handler given to the raw server reads a whole
 * request, then sends the stored bytes, or nothing if the request stalls or breaks off.
 */
#include "call_peer.h"

#include <cstdlib>
#include <cstring>

#include "raw_client.h"

namespace bench {
namespace {

// One request: its head and its body, each read within the bound.
bool ReadRequest(RawSocket c) {
    std::string head;
    char chunk[4096];
    std::size_t end = std::string::npos;
    while (end == std::string::npos) {
        if (RawWaitReadable(c, 5000) != 1) return false;
        const long n = RawRecv(c, chunk, sizeof chunk);
        if (n <= 0) return false;
        head.append(chunk, static_cast<std::size_t>(n));
        end = head.find("\r\n\r\n");
    }
    // A length is used only if found before the blank line at end; 15 is the length of
    // "Content-Length:".
    const std::size_t at = head.find("Content-Length:");
    std::size_t left = at != std::string::npos && at < end ? std::strtoul(head.c_str() + at + 15, nullptr, 10) : 0;
    // Body bytes that arrived with the head count: end 100, 150 bytes held and a length of 120
    // leave 120 - 46 = 74.
    const std::size_t have = head.size() - (end + 4);
    left = have >= left ? 0 : left - have;
    while (left > 0) {
        if (RawWaitReadable(c, 5000) != 1) return false;
        const long n = RawRecv(c, chunk, left < sizeof chunk ? left : sizeof chunk);
        if (n <= 0) return false;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool CallPeer::Start(const std::string& address, std::vector<unsigned char> reply, int threads) {
    // Set before the server starts, because its handlers read reply_ without a lock.
    reply_ = std::move(reply);
    return server_.Start(address, threads, [this](RawSocket c, const std::atomic<bool>&) {
        if (ReadRequest(c)) RawSendAll(c, reply_.data(), reply_.size());
    });
}

}  // namespace bench
