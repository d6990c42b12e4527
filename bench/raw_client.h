// The raw references: what a program with plain sockets does for the same
// exchange, with no library in between.  Request bytes are the ones the
// library sent (captured by the simulator), so both sides ask for the same.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "raw_socket.h"

namespace bench {

using Bytes = std::vector<unsigned char>;

bool RawSendAll(RawSocket s, const void* data, std::size_t length);
bool RawRecvExact(RawSocket s, void* buffer, std::size_t length);

// One live stream: sends the start request, reads the 16-byte answer, then
// select and recv into a 102,400-byte buffer until stop is set.
struct RawStream {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> failed{false};
    void Run(const std::string& address, std::uint16_t port, const Bytes& request, const std::atomic<bool>& stop);
};

// One remote call on a fresh connection: request out, status line and
// headers in up to the blank line, then "Content-Length" body bytes into
// *reply (and the whole answer into *whole, when given).
bool RawRemoteCall(const std::string& address, std::uint16_t port, const Bytes& request, Bytes* reply,
                   Bytes* whole = nullptr);

}  // namespace bench
