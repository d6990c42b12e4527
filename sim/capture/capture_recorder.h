// zudvr-sim --record: every connection of a run, both directions with their
// timing, in one pcap file per run (zudvr-sim-YYYYMMDD-HHMMSS.pcap in the
// folder the user chose).  Each connection appears with its handshake, its
// data as segments of at most kCaptureSegment bytes, and the FIN of the side
// that closed; servers report to it as a ConnectionTap.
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
    // Creates the run's file in the folder; null when it cannot.
    static std::shared_ptr<CaptureRecorder> Create(const std::string& folder);
    ~CaptureRecorder() override;

    const std::string& Path() const { return path_; }
    int Connections() const;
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
    int connections_ = 0;
};

}  // namespace sim
