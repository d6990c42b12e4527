/*
 * Runs Serve on a set number of threads that share one listener, each handling a connection to its
 * end before it accepts the next. Stop sets the flag, wakes and joins the threads, and closes the
 * listener last, since they use it until they end.
 */
#include "raw_server.h"

namespace bench {

bool RawServer::Start(const std::string& address, int threads, Handler handle) {
    address_ = address;
    handle_ = std::move(handle);
    listener_ = RawListen(address_, &port_);
    if (listener_ == kNoRawSocket) return false;
    stop_ = false;
    for (int i = 0; i < threads; ++i) threads_.emplace_back(&RawServer::Serve, this);
    return true;
}

void RawServer::Stop() {
    // Makes a second Stop, such as the destructor's, or one after a failed Start, do nothing.
    if (listener_ == kNoRawSocket) return;
    stop_ = true;
    // One connection wakes one waiting accept.
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        RawSocket s = RawConnect(address_, port_);
        if (s != kNoRawSocket) RawClose(s);
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
    RawClose(listener_);
    listener_ = kNoRawSocket;
}

void RawServer::Serve() {
    while (!stop_.load()) {
        RawSocket c = RawAccept(listener_);
        if (c == kNoRawSocket) {
            RawWaitReadable(listener_, 100);
            continue;
        }
        // A connection accepted once the flag is set, such as Stop's own wake-up, is closed
        // unanswered.
        if (!stop_.load()) handle_(c, stop_);
        RawClose(c);
    }
}

}  // namespace bench
