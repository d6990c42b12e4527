// A listener served by a few threads, each taking one connection at a time:
// what the minimal peers share.  The handler reads and answers; the server
// closes the connection after it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "raw_socket.h"

namespace bench {

class RawServer {
public:
    using Handler = std::function<void(RawSocket connection, const std::atomic<bool>& stop)>;
    ~RawServer() { Stop(); }
    bool Start(const std::string& address, int threads, Handler handle);
    // Every thread ends once its connection's handler has returned.
    void Stop();
    std::uint16_t Port() const { return port_; }

private:
    void Serve();
    std::string address_;
    Handler handle_;
    RawSocket listener_ = kNoRawSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace bench
