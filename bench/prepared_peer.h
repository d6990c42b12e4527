// A recorder of prepared answers that is never the limit of what it
// serves: every request (a 500-byte block) gets the answer prepared for its
// command, the simulator's own captured once; a download's head is followed
// by one prepared mebibyte over and over until the client closes.  (The
// simulator builds every answer afresh and makes a file's bytes one by one:
// a single connection of it tops out below what a client takes.)  A few
// threads each take a connection in turn, as the remote-call peer's do.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "raw_client.h"
#include "raw_server.h"

namespace bench {

class PreparedPeer {
public:
    ~PreparedPeer() { Stop(); }
    // On a fresh loopback address; answers by command (a download's head is
    // made here).  threads: the connections served at once.
    bool Start(std::map<std::uint32_t, Bytes> answers, int threads);
    // Clients close first: a download ends when its client has gone.
    void Stop() { server_.Stop(); }
    const std::string& Address() const { return address_; }
    std::uint16_t Port() const { return server_.Port(); }

private:
    void Answer(RawSocket c, const std::atomic<bool>& stop);
    std::string address_;
    std::map<std::uint32_t, Bytes> answers_;
    Bytes data_;
    RawServer server_;
};

}  // namespace bench
