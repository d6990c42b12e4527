// A pcap file of Ethernet frames carrying IPv4 and TCP, as the capture
// recorder writes it: what a TCP connection looked like on the wire, with
// lengths, sequence numbers and checksums right, so that any pcap reader
// (tshark among them) reassembles the streams.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/net.h"

namespace sim {

// TCP flag bits.
constexpr std::uint8_t kTcpFin = 0x01, kTcpSyn = 0x02, kTcpPsh = 0x08, kTcpAck = 0x10;
// The largest payload the recorder puts into one segment (an Ethernet MSS).
constexpr std::size_t kCaptureSegment = 1460;

// One Ethernet frame from `from` to `to`.
std::vector<unsigned char> TcpFrame(const plat::SockAddrV4& from, const plat::SockAddrV4& to, std::uint32_t seq,
                                    std::uint32_t ack, std::uint8_t flags, const unsigned char* payload,
                                    std::size_t n);

class PcapWriter {
public:
    PcapWriter() = default;
    ~PcapWriter();
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // Creates the file (never replaces one) and writes the file header.
    bool Create(const std::string& path);
    // One frame stamped with microseconds since 1970.
    bool Write(std::uint64_t micros, const std::vector<unsigned char>& frame);
    void Flush();
    void Close();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace sim
