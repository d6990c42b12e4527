/*
 * Builds, from the bytes a simulated server reports, the TCP frames that would have carried them.
 * Create opens the file; Accepted writes a handshake and hands back a Trace, whose callbacks run
 * through Data and Fin into Emit, which makes and writes each frame. One lock covers the file, the
 * counters and the connections' sequence numbers, so frames of parallel connections never mix and
 * stand in the order in which the lock was taken.
 */
#include "sim/capture/capture_recorder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "sim/recorder/secrets.h"

namespace sim {

namespace {
std::uint64_t NowMicros() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

std::string RunName(int attempt) {
    ZuSystemTime utc{};
    plat::UtcTime(&utc);
    char name[64];
    std::snprintf(name, sizeof name, "zudvr-sim-%04u%02u%02u-%02u%02u%02u", unsigned(utc.wYear), unsigned(utc.wMonth),
                  unsigned(utc.wDay), unsigned(utc.wHour), unsigned(utc.wMinute), unsigned(utc.wSecond));
    std::string s = name;
    if (attempt > 0) s += "-" + std::to_string(attempt);
    return s + ".pcap";
}
}  // namespace

// Sequence numbers, FIN flags and mask change only with the recorder's lock_ held.
struct CaptureRecorder::Flow {
    plat::SockAddrV4 client{}, server{};
    std::uint32_t clientSeq = 0, serverSeq = 0;  // next sequence number of each side
    bool clientFin = false, serverFin = false;
    RequestStreamMask mask;
};

namespace {
// Owns its connection's Flow and shares the recorder, so the file stays open until the last trace
// is gone, even when the run has dropped its own pointer.
class Trace : public ConnectionTrace {
public:
    Trace(std::shared_ptr<CaptureRecorder> recorder, std::unique_ptr<CaptureRecorder::Flow> flow)
        : recorder_(std::move(recorder)), flow_(std::move(flow)) {}
    void FromClient(const unsigned char* data, std::size_t n) override { recorder_->Data(*flow_, true, data, n); }
    void ToClient(const unsigned char* data, std::size_t n) override { recorder_->Data(*flow_, false, data, n); }
    void ClientClosed() override { recorder_->Fin(*flow_, true); }
    void ServerClosed() override { recorder_->Fin(*flow_, false); }

private:
    std::shared_ptr<CaptureRecorder> recorder_;
    std::unique_ptr<CaptureRecorder::Flow> flow_;
};
}  // namespace

std::shared_ptr<CaptureRecorder> CaptureRecorder::Create(const std::string& folder, const Options& options,
                                                         std::string* error) {
    // The constructor is private, so std::make_shared cannot reach it; a shared_ptr must own the
    // object because Accepted calls shared_from_this.
    std::shared_ptr<CaptureRecorder> r(new CaptureRecorder());
    r->options_ = options;
    std::string base = folder.empty() ? std::string(".") : folder;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(base), ec);
    if (ec) {
        *error = "cannot create the capture folder " + base + ": " + ec.message();
        return nullptr;
    }
    if (base.back() != '/' && base.back() != '\\') base += '/';
    // Names are exact only to the second and the writer never replaces a file, so a run whose
    // plain name is taken moves on to the suffix -1, then -2.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base + RunName(attempt);
        if (r->writer_.Create(path)) {
            r->path_ = path;
            r->writer_.Flush();
            return r;
        }
    }
    *error = "cannot create a capture file in " + base;
    return nullptr;
}

CaptureRecorder::~CaptureRecorder() { writer_.Close(); }

bool CaptureRecorder::Full() const {
    std::lock_guard<std::mutex> g(lock_);
    return full_;
}

int CaptureRecorder::Connections() const {
    std::lock_guard<std::mutex> g(lock_);
    return connections_;
}

std::shared_ptr<ConnectionTrace> CaptureRecorder::Accepted(const plat::SockAddrV4& client,
                                                           const plat::SockAddrV4& server) {
    auto flow = std::make_unique<Flow>();
    flow->client = client;
    flow->server = server;
    {
        std::lock_guard<std::mutex> g(lock_);
        ++connections_;
        // Distinct initial numbers per connection make mixed-up streams show.
        flow->clientSeq = 0x10000000u * static_cast<std::uint32_t>(connections_ & 0xF) + 0x1000u;
        flow->serverSeq = flow->clientSeq + 0x08000000u;
        // A SYN uses up one sequence number, so each side's counter moves on after its own. On the
        // first connection the client starts at 0x10001000 and the server at 0x18001000; the last
        // ACK carries 0x10001001 and acknowledges 0x18001001.
        Emit(*flow, true, kTcpSyn, nullptr, 0);
        ++flow->clientSeq;
        Emit(*flow, false, kTcpSyn | kTcpAck, nullptr, 0);
        ++flow->serverSeq;
        Emit(*flow, true, kTcpAck, nullptr, 0);
        writer_.Flush();
    }
    return std::make_shared<Trace>(shared_from_this(), std::move(flow));
}

void CaptureRecorder::Data(Flow& flow, bool fromClient, const unsigned char* data, std::size_t n) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<unsigned char> masked;
    // Client bytes are masked in a copy, since data is const, and before the cut into segments, so
    // the mask sees a report in one piece.
    if (!fromClient) {
        flow.mask.Answered();
    } else if (!options_.keepSecrets) {
        masked.assign(data, data + n);
        flow.mask.FromClient(masked.data(), n);
        data = masked.data();
    }
    // A report of 3000 bytes becomes segments of 1460, 1460 and 80; an empty one writes none.
    for (std::size_t at = 0; at < n; at += kCaptureSegment) {
        std::size_t piece = n - at < kCaptureSegment ? n - at : kCaptureSegment;
        Emit(flow, fromClient, kTcpAck | kTcpPsh, data + at, piece);
        (fromClient ? flow.clientSeq : flow.serverSeq) += static_cast<std::uint32_t>(piece);
    }
    writer_.Flush();
}

// A second close of the same side writes nothing. The FIN uses up one sequence number, and the
// increment must come before the other side's ACK, which acknowledges it.
void CaptureRecorder::Fin(Flow& flow, bool fromClient) {
    std::lock_guard<std::mutex> g(lock_);
    bool& done = fromClient ? flow.clientFin : flow.serverFin;
    if (done) return;
    done = true;
    Emit(flow, fromClient, kTcpFin | kTcpAck, nullptr, 0);
    ++(fromClient ? flow.clientSeq : flow.serverSeq);
    Emit(flow, !fromClient, kTcpAck, nullptr, 0);  // the other side's acknowledgement
    writer_.Flush();
}

// Needs lock_ held. The acknowledgement is the other side's next number, so a frame confirms all
// that side has sent; the caller advances the sender's counter afterwards.
void CaptureRecorder::Emit(const Flow& flow, bool fromClient, std::uint8_t flags, const unsigned char* data,
                           std::size_t n) {
    const plat::SockAddrV4& from = fromClient ? flow.client : flow.server;
    const plat::SockAddrV4& to = fromClient ? flow.server : flow.client;
    std::uint32_t seq = fromClient ? flow.clientSeq : flow.serverSeq;
    std::uint32_t ack = fromClient ? flow.serverSeq : flow.clientSeq;
    const std::vector<unsigned char> frame = TcpFrame(from, to, seq, ack, flags, data, n);
    constexpr std::size_t kRecordHead = 16;
    // Once a frame does not fit, full_ keeps out smaller later ones too, so the file holds the
    // start of the run without gaps.
    if (full_ || written_ + kRecordHead + frame.size() > options_.maxBytes) {
        full_ = true;
        return;
    }
    written_ += kRecordHead + frame.size();
    writer_.Write(NowMicros(), frame);
}

}  // namespace sim
