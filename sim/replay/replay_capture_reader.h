// Reads the packets of a capture file: pcap (microsecond or nanosecond
// stamps, either byte order) and pcapng, over Ethernet (with VLAN tags),
// Linux cooked headers (v1 and v2), BSD loopback or raw IP.  Yields each
// IPv4 packet with its time; everything else is passed over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct CapturedPacket {
    std::uint64_t micros = 0;         // since 1970
    std::vector<unsigned char> ipv4;  // from the IPv4 header on, as captured
};

// False, with the reason in *error, when the file cannot be read as a capture.
bool ReadCaptureFile(const std::string& path, std::vector<CapturedPacket>* out, std::string* error);
// The same for a capture already in memory.
bool ParseCapture(const std::vector<unsigned char>& file, std::vector<CapturedPacket>* out, std::string* error);

}  // namespace sim
