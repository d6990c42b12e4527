// A remote-call peer that is never the limit: a few threads that each take
// a connection, read one request (up to the blank line, then its
// "Content-Length" bytes), write one prepared reply and close; no thread
// per connection.  The library and the raw client call the same peer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "raw_server.h"

namespace bench {

class CallPeer {
public:
    ~CallPeer() { Stop(); }
    bool Start(const std::string& address, std::vector<unsigned char> reply, int threads);
    void Stop() { server_.Stop(); }
    std::uint16_t Port() const { return server_.Port(); }

private:
    std::vector<unsigned char> reply_;
    RawServer server_;
};

}  // namespace bench
