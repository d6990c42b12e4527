/*
 * Serves prepared answers by command over raw sockets. Start fills the answers and the download
 * data, then launches one accepting thread, which gives each connection a thread of its own. Such
 * a thread answers request after request until a download, which it feeds until a send fails or
 * the peer stops.
 */
#include "download_peer.h"

namespace bench {
namespace {

constexpr std::size_t kRequestSize = 500;
constexpr std::uint32_t kDownload = 7;
constexpr std::size_t kDataSize = 1 << 20;

std::uint32_t Command(const unsigned char* request) {
    return request[7];  // the low byte of the big-endian command word
}

// A whole request, waiting in slices so that a stop is seen.
bool ReadRequest(RawSocket c, unsigned char* request, const std::atomic<bool>& stop) {
    std::size_t got = 0;
    while (got < kRequestSize) {
        if (stop.load()) return false;
        const int ready = RawWaitReadable(c, 100);
        if (ready < 0) return false;
        if (ready == 0) continue;
        const long n = RawRecv(c, request + got, kRequestSize - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool DownloadPeer::Start(const std::string& address, std::map<std::uint32_t, Bytes> answers) {
    // The answers and data are complete before the acceptor starts, because the connection threads
    // read them without a lock.
    address_ = address;
    answers_ = std::move(answers);
    // The head: packSize 12, errorcode 0, the largest announced length.
    answers_[kDownload] = Bytes{12, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    data_.resize(kDataSize);
    // The second term shifts the pattern every 2048 bytes: byte 0 is 0, byte 2048 is 1.
    for (std::size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<unsigned char>(i * 131 + (i >> 11));
    listener_ = RawListen(address, &port_);
    if (listener_ == kNoRawSocket) return false;
    stop_ = false;
    acceptor_ = std::thread(&DownloadPeer::Accept, this);
    return true;
}

void DownloadPeer::Stop() {
    // An empty listener means not running, so a second Stop, such as the destructor's, does
    // nothing.
    if (listener_ == kNoRawSocket) return;
    stop_ = true;
    RawSocket wake = RawConnect(address_, port_);  // the accept returns
    if (wake != kNoRawSocket) RawClose(wake);
    // Joined first: afterwards nothing adds to connections_, so it can be walked without the lock.
    acceptor_.join();
    for (auto& t : connections_) t.join();
    connections_.clear();
    RawClose(listener_);
    listener_ = kNoRawSocket;
}

void DownloadPeer::Accept() {
    while (!stop_.load()) {
        RawSocket c = RawAccept(listener_);
        if (c == kNoRawSocket) continue;
        std::lock_guard<std::mutex> g(lock_);
        connections_.emplace_back(&DownloadPeer::Serve, this, c);
    }
}

void DownloadPeer::Serve(RawSocket c) {
    unsigned char request[kRequestSize];
    while (ReadRequest(c, request, stop_)) {
        const auto answer = answers_.find(Command(request));
        // An unknown command ends the connection, as does a failed send.
        if (answer == answers_.end() || !RawSendAll(c, answer->second.data(), answer->second.size())) break;
        if (answer->first != kDownload) continue;
        // The announced length is not counted here.
        while (!stop_.load() && RawSendAll(c, data_.data(), data_.size())) {
        }
        break;
    }
    RawClose(c);
}

}  // namespace bench
