/*
 * Builds Ethernet frames around TCP payloads and stores them in a pcap capture file. TcpFrame is
 * independent of the file: it returns a complete frame with valid checksums, which Write then puts
 * behind a record header. Create must succeed before Write can; Close may come at any time and
 * more than once.
 */
#include "sim/capture/capture_pcap_writer.h"

namespace sim {

namespace {
constexpr std::size_t kEthernet = 14, kIp = 20, kTcp = 20;
constexpr std::uint32_t kSnapLength = 262144;

void PutBE16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void PutBE32(unsigned char* p, std::uint32_t v) {
    PutBE16(p, v >> 16);
    PutBE16(p + 2, v);
}
// The capture's own headers are written low byte first whatever the host, unlike the network
// headers inside the frames.
void PutLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// The bytes of an address kept in network byte order, first octet first.
void PutAddr(unsigned char* p, std::uint32_t addrNbo) {
    const auto* b = reinterpret_cast<const unsigned char*>(&addrNbo);
    for (int i = 0; i < 4; ++i) p[i] = b[i];
}

// Takes a running sum so that pieces can be chained, which works as long as the earlier pieces
// have even length. A last odd byte counts as the high half of a word padded with zero.
std::uint32_t SumWords(const unsigned char* p, std::size_t n, std::uint32_t sum) {
    for (std::size_t i = 0; i + 1 < n; i += 2) sum += (std::uint32_t(p[i]) << 8) | p[i + 1];
    if (n & 1) sum += std::uint32_t(p[n - 1]) << 8;
    return sum;
}
// Adding the carry can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1, and the
// result is 0xFFFE.
std::uint16_t Fold(std::uint32_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// A locally administered address per host, so that the two ends differ.
void PutMac(unsigned char* p, const plat::SockAddrV4& a) {
    p[0] = 0x02;
    p[1] = 0x00;
    PutAddr(p + 2, a.addrNbo);
}
}  // namespace

std::vector<unsigned char> TcpFrame(const plat::SockAddrV4& from, const plat::SockAddrV4& to, std::uint32_t seq,
                                    std::uint32_t ack, std::uint8_t flags, const unsigned char* payload,
                                    std::size_t n) {
    // The vector starts zeroed, and the checksums rely on it: their own fields must count as zero
    // while they are summed.
    std::vector<unsigned char> f(kEthernet + kIp + kTcp + n);
    unsigned char* eth = f.data();
    PutMac(eth, to);
    PutMac(eth + 6, from);
    PutBE16(eth + 12, 0x0800);
    unsigned char* ip = eth + kEthernet;
    // Version 4 and a header of five 32-bit words, 20 bytes.
    ip[0] = 0x45;
    // The field has 16 bits, so n may be at most 65495 with the 40 header bytes.
    PutBE16(ip + 2, static_cast<std::uint32_t>(kIp + kTcp + n));
    PutBE16(ip + 6, 0x4000);  // don't fragment
    ip[8] = 64;
    ip[9] = 6;
    PutAddr(ip + 12, from.addrNbo);
    PutAddr(ip + 16, to.addrNbo);
    PutBE16(ip + 10, Fold(SumWords(ip, kIp, 0)));
    unsigned char* tcp = ip + kIp;
    const auto* fp = reinterpret_cast<const unsigned char*>(&from.portNbo);
    const auto* tp = reinterpret_cast<const unsigned char*>(&to.portNbo);
    tcp[0] = fp[0];
    tcp[1] = fp[1];
    tcp[2] = tp[0];
    tcp[3] = tp[1];
    PutBE32(tcp + 4, seq);
    PutBE32(tcp + 8, (flags & kTcpAck) ? ack : 0);
    tcp[12] = 5 << 4;
    tcp[13] = flags;
    PutBE16(tcp + 14, 65535);
    for (std::size_t i = 0; i < n; ++i) tcp[kTcp + i] = payload[i];
    // Pseudo-header: both addresses, the protocol and the TCP length.
    std::uint32_t sum = SumWords(ip + 12, 8, 0) + 6 + static_cast<std::uint32_t>(kTcp + n);
    // Computed last because it covers the TCP header and the payload.
    PutBE16(tcp + 16, Fold(SumWords(tcp, kTcp + n, sum)));
    return f;
}

PcapWriter::~PcapWriter() { Close(); }

// Never overwrites: a path that can be opened for reading is refused. A capture already open is
// closed first, even if the new one then fails.
bool PcapWriter::Create(const std::string& path) {
    Close();
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    unsigned char h[24] = {};
    PutLE32(h, 0xa1b2c3d4u);
    h[4] = 2;  // version 2.4
    h[6] = 4;
    PutLE32(h + 16, kSnapLength);
    PutLE32(h + 20, 1);  // Ethernet
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
        Close();
        return false;
    }
    return true;
}

bool PcapWriter::Write(std::uint64_t micros, const std::vector<unsigned char>& frame) {
    if (!file_) return false;
    unsigned char h[16];
    // 1500000 microseconds are stored as 1 second and 500000.
    PutLE32(h, static_cast<std::uint32_t>(micros / 1000000));
    PutLE32(h + 4, static_cast<std::uint32_t>(micros % 1000000));
    PutLE32(h + 8, static_cast<std::uint32_t>(frame.size()));
    PutLE32(h + 12, static_cast<std::uint32_t>(frame.size()));
    return std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
           std::fwrite(frame.data(), 1, frame.size(), file_) == frame.size();
}

void PcapWriter::Flush() {
    if (file_) std::fflush(file_);
}

void PcapWriter::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace sim
