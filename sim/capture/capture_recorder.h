// zudvr-sim --record: every connection of a run, both directions with their
// timing, in one pcap file per run (zudvr-sim-YYYYMMDD-HHMMSS.pcap in the
// folder the user chose).  Each connection appears with its handshake, its
// data as segments of at most kCaptureSegment bytes, and the FIN of the side
// that closed; servers report to it as a ConnectionTap.
//
// Secrets are masked as in the request log (sim/recorder/secrets.h) unless
// the recorder is told to keep them; a replay leaves a masked field out of
// its comparison.  The file stops growing at its size limit: frames beyond
// it are left out, and Full() says so.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sim/capture/capture_pcap_writer.h"
#include "sim/server/connection_trace.h"

namespace sim {

class CaptureRecorder : public ConnectionTap, public std::enable_shared_from_this<CaptureRecorder> {
public:
    struct Options {
        std::uint64_t maxBytes = kDefaultMaxBytes;
        bool keepSecrets = false;
    };
    static constexpr std::uint64_t kDefaultMaxBytes = 256u << 20;

    // Creates the run's file in the folder (made first, with its parents);
    // null with the reason when it cannot.
    static std::shared_ptr<CaptureRecorder> Create(const std::string& folder, const Options& options,
                                                   std::string* error);
    ~CaptureRecorder() override;

    const std::string& Path() const { return path_; }
    int Connections() const;
    bool Full() const;
    std::shared_ptr<ConnectionTrace> Accepted(const plat::SockAddrV4& client, const plat::SockAddrV4& server) override;

    struct Flow;  // one connection's ends and sequence numbers
    void Data(Flow& flow, bool fromClient, const unsigned char* data, std::size_t n);
    void Fin(Flow& flow, bool fromClient);

private:
    CaptureRecorder() = default;
    void Emit(const Flow& flow, bool fromClient, std::uint8_t flags, const unsigned char* data, std::size_t n);

    mutable std::mutex lock_;
    PcapWriter writer_;
    std::string path_;
    Options options_;
    std::uint64_t written_ = 24;  // the file header
    bool full_ = false;
    int connections_ = 0;
};

}  // namespace sim
