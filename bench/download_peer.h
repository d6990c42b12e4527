// A recorder that only opens devices and serves downloads, and is never
// the limit of a download: identification and the password check get the
// simulator's answers (captured once), a download gets its head and then
// one prepared mebibyte over and over until the client closes.  (The
// simulator makes a file's bytes one by one and writes 8 KiB at a time: a
// single connection of it tops out below what a client can take.)
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.h"

namespace bench {

class DownloadPeer {
public:
    ~DownloadPeer() { Stop(); }
    // answers: by command, the whole answer to send (a download's is built here).
    bool Start(const std::string& address, std::map<std::uint32_t, Bytes> answers);
    // Clients close first: a download ends when its client has gone.
    void Stop();
    const std::string& Address() const { return address_; }
    std::uint16_t Port() const { return port_; }

private:
    void Accept();
    void Serve(RawSocket c);
    std::string address_;
    std::map<std::uint32_t, Bytes> answers_;
    Bytes data_;
    RawSocket listener_ = kNoRawSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> connections_;
};

}  // namespace bench
