/*
 * Turns the bytes of a capture into a list of IPv4 packets. ReadCaptureFile loads the whole file
 * into memory and hands it to ParseCapture, which picks the pcap or pcapng parser from the first
 * four bytes. Both parsers walk the records through one Reader, whose byte order they settle
 * before reading the fields that depend on it, and pass frames to Keep, which strips the link
 * header or drops the frame. A failure returns false with a reason; packets found before it stay
 * in the output list.
 */
#include "sim/replay/replay_capture_reader.h"

#include <cstdio>

namespace sim {

namespace {

constexpr std::uint64_t kFileLimit = std::uint64_t(4) << 30;  // a capture larger than this is refused

// Reads numbers at absolute offsets of the file, in the byte order that big selects. U32 and U16
// check nothing themselves, so a caller first proves the range with Has or with a block length
// already tested.
struct Reader {
    const std::vector<unsigned char>& d;
    bool big = false;
    // The subtraction happens only once at is known to lie within the data, so it cannot wrap,
    // while at + n could for a huge n taken from the file.
    bool Has(std::size_t at, std::size_t n) const { return at <= d.size() && n <= d.size() - at; }
    std::uint32_t U32(std::size_t at) const {
        const unsigned char* p = &d[at];
        return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    std::uint16_t U16(std::size_t at) const {
        const unsigned char* p = &d[at];
        return static_cast<std::uint16_t>(big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }
};

// The IPv4 packet inside one frame of a link type, or false.
bool LinkPayload(std::uint32_t link, const unsigned char* f, std::size_t n, std::size_t* at) {
    std::size_t o = 0;
    std::uint16_t type = 0;
    switch (link) {
    case 1:  // Ethernet
        if (n < 14) return false;
        type = static_cast<std::uint16_t>((f[12] << 8) | f[13]);
        o = 14;
        // Each VLAN tag pushes the real type back by 4 bytes. With one tag, bytes 12 and 13 hold
        // 0x8100, the next type is read from bytes 16 and 17, and o moves from 14 to 18; stacked
        // tags repeat the step.
        while ((type == 0x8100 || type == 0x88A8) && n >= o + 4) {
            type = static_cast<std::uint16_t>((f[o + 2] << 8) | f[o + 3]);
            o += 4;
        }
        if (type != 0x0800) return false;
        break;
    case 113:  // Linux cooked v1
        if (n < 16 || ((f[14] << 8) | f[15]) != 0x0800) return false;
        o = 16;
        break;
    case 276:  // Linux cooked v2
        if (n < 20 || ((f[0] << 8) | f[1]) != 0x0800) return false;
        o = 20;
        break;
    case 0:  // BSD loopback: the address family in the writer's order
    case 108:
        // Address family 2 is IPv4, written as 02 00 00 00 or 00 00 00 02 depending on the
        // writer's byte order.
        if (n < 4 || !((f[0] == 2 && f[3] == 0) || (f[3] == 2 && f[0] == 0))) return false;
        o = 4;
        break;
    case 12:
    case 101:
    case 228:  // raw IPv4
        o = 0;
        break;
    default:
        return false;
    }
    // The version nibble is tested for each accepted link type, since a raw link can carry IPv6 as
    // well. The length test comes first so that f[o] exists.
    if (n <= o || (f[o] >> 4) != 4) return false;
    *at = o;
    return true;
}

// Frames that hold no IPv4 are dropped without an error. The copy runs to the end of the frame, so
// link padding behind a short packet stays in it.
void Keep(std::uint32_t link, std::uint64_t micros, const unsigned char* f, std::size_t n,
          std::vector<CapturedPacket>* out) {
    std::size_t at = 0;
    if (!LinkPayload(link, f, n, &at)) return;
    CapturedPacket p;
    p.micros = micros;
    p.ipv4.assign(f + at, f + n);
    out->push_back(std::move(p));
}

bool ParsePcap(Reader& r, std::vector<CapturedPacket>* out, std::string* error) {
    const std::uint32_t magic = r.U32(0);
    bool nanos = false;
    if (magic == 0xa1b2c3d4u || magic == 0xa1b23c4du) {
        nanos = magic == 0xa1b23c4du;
    } else {
        // The magic was not recognised, so the other byte order is tried and, if it fits, stays
        // set for the rest of the file. A big-endian file starts a1 b2 c3 d4, which reads as
        // 0xd4c3b2a1 until the order is flipped.
        r.big = !r.big;
        if (r.U32(0) != 0xa1b2c3d4u && r.U32(0) != 0xa1b23c4du) return *error = "not a pcap or pcapng file", false;
        nanos = r.U32(0) == 0xa1b23c4du;
    }
    if (!r.Has(0, 24)) return *error = "the pcap file header is cut short", false;
    // The top four bits are not part of the link type and would keep LinkPayload from matching it.
    const std::uint32_t link = r.U32(20) & 0x0FFFFFFF;
    std::size_t at = 24;
    while (r.Has(at, 16)) {
        const std::uint64_t sec = r.U32(at), frac = r.U32(at + 4);
        const std::uint32_t caplen = r.U32(at + 8);
        if (!r.Has(at + 16, caplen)) return *error = "a packet record is cut short at byte " + std::to_string(at), false;
        Keep(link, sec * 1000000 + (nanos ? frac / 1000 : frac), &r.d[at + 16], caplen, out);
        at += 16 + caplen;
    }
    return true;
}

struct Interface {
    std::uint32_t link = 0;
    std::uint64_t perSecond = 1000000;
};

// Whole seconds and the remainder are scaled apart, because multiplying a present-day nanosecond
// count by 1000000 overflows 64 bits. At 1000000000 ticks a second, 1700000000123456789 gives
// 1700000000 * 1000000 + 123456 = 1700000000123456.
std::uint64_t Micros(std::uint64_t ticks, std::uint64_t perSecond) {
    if (perSecond == 1000000) return ticks;
    return (ticks / perSecond) * 1000000 + (ticks % perSecond) * 1000000 / perSecond;
}

bool ParsePcapng(Reader& r, std::vector<CapturedPacket>* out, std::string* error) {
    std::vector<Interface> interfaces;
    std::size_t at = 0;
    bool sectionBig = false;  // byte order of the current section
    while (r.Has(at, 12)) {
        r.big = false;
        // This block type reads the same in both byte orders, so it is recognised before the order
        // of the new section is known.
        if (r.U32(at) == 0x0A0D0D0A) {  // a section header fixes the byte order
            if (!r.Has(at, 28)) return *error = "a section header is cut short", false;
            r.big = false;
            if (r.U32(at + 8) != 0x1A2B3C4D) {
                r.big = true;
                if (r.U32(at + 8) != 0x1A2B3C4D) return *error = "bad byte-order magic", false;
            }
            sectionBig = r.big;
            // Interface numbers start again from zero in each section.
            interfaces.clear();
        }
        r.big = sectionBig;
        const std::uint32_t type = r.U32(at);
        const std::uint32_t length = r.U32(at + 4);
        // The length counts the whole block: 8 bytes in front, the body, and the repeated length
        // of 4 bytes behind it. A length of 0 would otherwise keep the loop at the same place for
        // ever.
        if (length < 12 || (length & 3) || !r.Has(at, length))
            return *error = "a block is cut short or has a bad length at byte " + std::to_string(at), false;
        const std::size_t body = at + 8, end = at + length - 4;
        if (type == 1 && end - body >= 8) {  // interface description
            Interface i;
            i.link = r.U16(body);
            for (std::size_t o = body + 8; o + 4 <= end;) {
                const std::uint16_t code = r.U16(o), n = r.U16(o + 2);
                if (code == 0 || o + 4 + n > end) break;
                if (code == 9 && n >= 1) {
                    const unsigned v = r.d[o + 4];
                    // The low seven bits are an exponent of 10, or of 2 when the top bit is set: 9
                    // means 1000000000 ticks a second, 0x83 means 8.
                    const unsigned e = v & 0x7F;
                    if (e < 19) {
                        std::uint64_t p = 1;
                        for (unsigned k = 0; k < e; ++k) p *= (v & 0x80) ? 2 : 10;
                        i.perSecond = p;
                    }
                }
                // Option values are padded to a multiple of 4, so a one-byte value moves o by 4 +
                // 4 = 8.
                o += 4 + ((n + 3u) & ~3u);
            }
            interfaces.push_back(i);
        } else if (type == 6 && end - body >= 20) {  // enhanced packet
            const std::uint32_t id = r.U32(body), caplen = r.U32(body + 12);
            // An unknown interface or a length beyond the block skips this packet only; the block
            // length still leads to the next one.
            if (id < interfaces.size() && caplen <= end - body - 20) {
                const std::uint64_t ticks = (std::uint64_t(r.U32(body + 4)) << 32) | r.U32(body + 8);
                Keep(interfaces[id].link, Micros(ticks, interfaces[id].perSecond), &r.d[body + 20], caplen, out);
            }
        } else if (type == 3 && end - body >= 4 && !interfaces.empty()) {  // simple packet
            // This block states the packet's original length, which can exceed what was stored, so
            // it is cut to the block. It carries neither time nor interface number, hence time 0
            // and interface 0.
            std::size_t caplen = r.U32(body);
            if (caplen > end - body - 4) caplen = end - body - 4;
            Keep(interfaces[0].link, 0, &r.d[body + 4], caplen, out);
        }
        at += length;
    }
    // Fewer than 12 bytes are left here; anything but an exact end is the stump of another block.
    if (at != r.d.size()) return *error = "the last block is cut short", false;
    return true;
}

}  // namespace

bool ParseCapture(const std::vector<unsigned char>& file, std::vector<CapturedPacket>* out, std::string* error) {
    out->clear();
    Reader r{file};
    if (file.size() < 4) return *error = "too short for a capture file", false;
    if (r.U32(0) == 0x0A0D0D0A) return ParsePcapng(r, out, error);
    return ParsePcap(r, out, error);
}

bool ReadCaptureFile(const std::string& path, std::vector<CapturedPacket>* out, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return *error = "cannot open " + path, false;
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the append, so the buffer does not grow past the limit.
        if (data.size() + n > kFileLimit) {
            std::fclose(f);
            return *error = path + " is larger than 4 GiB", false;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return ParseCapture(data, out, error);
}

}  // namespace sim
