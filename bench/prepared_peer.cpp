/*
 * Answers fixed-size requests from a table filled before the server's threads start, so that
 * serving one costs a lookup and a send. Start prepares the table and the data block, then has
 * each connection handed to Answer, which goes on until a read or send fails, a command has no
 * answer, or a download has run. The threads only read the table and the block, so they share them
 * without a lock.
 */
#include "prepared_peer.h"

#include "sim/server/loopback.h"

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

bool PreparedPeer::Start(std::map<std::uint32_t, Bytes> answers, int threads) {
    address_ = sim::PickLoopbackAddress(0);
    answers_ = std::move(answers);
    // packSize 12, errorcode 0, the largest length a download announces.
    answers_[kDownload] = Bytes{12, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    data_.resize(kDataSize);
    // i * 131 alone repeats every 256 bytes; the shifted term adds one more per 2048 bytes, so
    // byte 0 is 0 but byte 2048 is 1.
    for (std::size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<unsigned char>(i * 131 + (i >> 11));
    return server_.Start(address_, threads, [this](RawSocket c, const std::atomic<bool>& stop) { Answer(c, stop); });
}

void PreparedPeer::Answer(RawSocket c, const std::atomic<bool>& stop) {
    unsigned char request[kRequestSize];
    while (ReadRequest(c, request, stop)) {
        // find leaves the shared map as it is; operator[] would insert an unknown command while
        // other threads read.
        const auto answer = answers_.find(Command(request));
        if (answer == answers_.end() || !RawSendAll(c, answer->second.data(), answer->second.size())) return;
        if (answer->first != kDownload) continue;
        while (!stop.load() && RawSendAll(c, data_.data(), data_.size())) {
        }
        return;
    }
}

}  // namespace bench
