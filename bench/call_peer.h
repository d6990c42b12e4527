// A remote-call peer that is never the limit: a few threads that each take
// a connection, read one request (up to the blank line, then its
// "Content-Length" bytes), write one prepared reply and close; no thread
// per connection.  The library and the raw client call the same peer.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "raw_socket.h"

namespace bench {

class CallPeer {
public:
    ~CallPeer() { Stop(); }
    bool Start(const std::string& address, std::vector<unsigned char> reply, int threads);
    void Stop();
    std::uint16_t Port() const { return port_; }

private:
    void Serve();
    std::string address_;
    std::vector<unsigned char> reply_;
    RawSocket listener_ = kNoRawSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace bench
