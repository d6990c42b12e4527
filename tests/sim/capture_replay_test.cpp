// The capture recorder's frames read back by the replay's reader: TCP
// streams reassembled from segments out of order, retransmitted and cut;
// pcap and pcapng; and files cut at every offset read without a fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/capture/capture_pcap_writer.h"
#include "sim/replay/replay_capture_reader.h"
#include "sim/replay/replay_request_check.h"
#include "sim/replay/replay_tcp_sessions.h"

namespace {

using Bytes = std::vector<unsigned char>;

// For example, At(9, 5000) gives the address value 0x0900007F, which a little-endian machine
// stores as the bytes 127, 0, 0, 9.
plat::SockAddrV4 At(std::uint32_t a, std::uint16_t port) {
    return plat::MakeAddr(((a & 0xFF) << 24) | 127u, port);  // 127.0.0.a in network order
}

// Lowest byte first whatever the host's byte order, so 0x0A0D0D0A is stored as 0A 0D 0D 0A and 1
// as 01 00 00 00.
void PutLE32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct Frame {
    std::uint64_t micros;
    Bytes bytes;
};

// Builds a classic pcap file in memory: a 24-byte header, then each frame behind a 16-byte record
// header. The version word holds two 16-bit numbers, major 2 in the low half and minor 4 in the
// high half, and the last header word, 1, marks the link type as Ethernet.
Bytes Pcap(const std::vector<Frame>& frames) {
    Bytes f;
    PutLE32(f, 0xa1b2c3d4u);
    PutLE32(f, 0x00040002u);
    PutLE32(f, 0);
    PutLE32(f, 0);
    PutLE32(f, 262144);
    PutLE32(f, 1);
    for (const Frame& fr : frames) {
        PutLE32(f, static_cast<std::uint32_t>(fr.micros / 1000000));
        PutLE32(f, static_cast<std::uint32_t>(fr.micros % 1000000));
        // The captured and the original length are equal, which tells the reader that no frame was
        // shortened.
        PutLE32(f, static_cast<std::uint32_t>(fr.bytes.size()));
        PutLE32(f, static_cast<std::uint32_t>(fr.bytes.size()));
        f.insert(f.end(), fr.bytes.begin(), fr.bytes.end());
    }
    return f;
}

// Wraps a body as one pcapng block. The body is filled with zeros to a multiple of four, and the
// total length stands both before and after it: a body of 5 bytes is padded to 8 and gives a
// length of 20.
void Block(Bytes& f, std::uint32_t type, const Bytes& body) {
    const std::uint32_t padded = static_cast<std::uint32_t>((body.size() + 3) & ~std::size_t(3));
    PutLE32(f, type);
    PutLE32(f, 12 + padded);
    f.insert(f.end(), body.begin(), body.end());
    f.resize(f.size() + (padded - body.size()));
    PutLE32(f, 12 + padded);
}

// The same frames as pcapng, with nanosecond stamps.
Bytes Pcapng(const std::vector<Frame>& frames) {
    Bytes f, shb, idb;
    PutLE32(shb, 0x1A2B3C4D);
    PutLE32(shb, 1);
    // All ones in both halves means the section's length is not given, so a reader has to walk the
    // blocks.
    PutLE32(shb, 0xFFFFFFFF);
    PutLE32(shb, 0xFFFFFFFF);
    Block(f, 0x0A0D0D0A, shb);
    PutLE32(idb, 1);       // Ethernet, reserved
    PutLE32(idb, 262144);  // snap length
    PutLE32(idb, 0x00010009);  // if_tsresol: 10^-9
    PutLE32(idb, 9);
    PutLE32(idb, 0);           // end of options
    Block(f, 1, idb);
    for (const Frame& fr : frames) {
        Bytes epb;
        // Without the resolution option above, a reader would take these stamps for microseconds.
        // The 64-bit value is stored as two words, the high one first, each of them little-endian.
        const std::uint64_t ns = fr.micros * 1000;
        PutLE32(epb, 0);
        PutLE32(epb, static_cast<std::uint32_t>(ns >> 32));
        PutLE32(epb, static_cast<std::uint32_t>(ns));
        PutLE32(epb, static_cast<std::uint32_t>(fr.bytes.size()));
        PutLE32(epb, static_cast<std::uint32_t>(fr.bytes.size()));
        epb.insert(epb.end(), fr.bytes.begin(), fr.bytes.end());
        Block(f, 6, epb);
    }
    return f;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One connection: handshake, the client's "hello world" in two segments
// that arrive the wrong way round and one of them twice, the recorder's
// answer, then FINs.
std::vector<Frame> Session() {
    // The sequence numbers must fit together for the streams to be rebuilt. A SYN takes one
    // number, so client data starts at 101; "hello " has six bytes, which puts "world" at 107 and
    // the end at 112. The answer runs from 701 to 707, and the FIN there moves the client's last
    // acknowledgement to 708.
    const auto c = At(1, 40000), s = At(9, 5000);
    const Bytes hello = Text("hello "), world = Text("world"), answer = Text("ANSWER");
    std::uint64_t t = 1700000000000000ull;
    std::vector<Frame> v;
    auto add = [&](bool up, std::uint32_t seq, std::uint32_t ack, std::uint8_t flags, const Bytes& data) {
        // The time is advanced before it is stored, so the first frame is stamped 1 ms after the
        // start value, and no two frames share a stamp.
        v.push_back({t += 1000, up ? sim::TcpFrame(c, s, seq, ack, flags, data.data(), data.size())
                                   : sim::TcpFrame(s, c, seq, ack, flags, data.data(), data.size())});
    };
    add(true, 100, 0, sim::kTcpSyn, {});
    add(false, 700, 101, sim::kTcpSyn | sim::kTcpAck, {});
    add(true, 101, 701, sim::kTcpAck, {});
    add(true, 107, 701, sim::kTcpAck, world);  // ahead of its place
    add(true, 101, 701, sim::kTcpAck, hello);
    add(true, 101, 701, sim::kTcpAck, hello);  // retransmitted
    add(false, 701, 112, sim::kTcpAck | sim::kTcpPsh, answer);
    add(false, 707, 112, sim::kTcpAck | sim::kTcpFin, {});
    add(true, 112, 708, sim::kTcpAck | sim::kTcpFin, {});
    return v;
}

TEST(CaptureReplay, StreamsComeBackInOrderFromPcapAndPcapng) {
    for (const Bytes& file : {Pcap(Session()), Pcapng(Session())}) {
        std::vector<sim::CapturedPacket> packets;
        std::string error;
        ASSERT_TRUE(sim::ParseCapture(file, &packets, &error)) << error;
        // One packet for each frame that Session adds, the retransmitted one included; duplicates
        // are dropped later, when the connection is put together.
        ASSERT_EQ(9u, packets.size());
        EXPECT_EQ(1700000000001000ull, packets[0].micros);
        auto conns = sim::TcpConnections(packets);
        ASSERT_EQ(1u, conns.size());
        const sim::CapturedConnection& k = conns[0];
        EXPECT_EQ("127.0.0.1:40000 -> 127.0.0.9:5000", k.Name());
        EXPECT_TRUE(k.gap.empty());
        std::string up, down, order;
        for (const sim::CapturedEvent& e : k.events) {
            (e.fromClient ? up : down).append(e.data.begin(), e.data.end());
            // Capital letters stand for data and small ones for a close, so the string shows how
            // the two directions interleave as well as what each carried.
            order += e.close ? (e.fromClient ? "c" : "s") : (e.fromClient ? "U" : "D");
        }
        EXPECT_EQ("hello world", up);
        EXPECT_EQ("ANSWER", down);
        EXPECT_EQ("UUDsc", order);  // the held segment follows the one it waited for
    }
}

TEST(CaptureReplay, FilesCutAtEveryOffsetReadWithoutAFault) {
    for (const Bytes& file : {Pcap(Session()), Pcapng(Session())}) {
        // A cut can fall inside a header, a length or a frame. Parsing may then succeed or fail,
        // but a failure must carry a message. Flipping the last kept byte starts beyond offset 24,
        // which leaves the pcap file header intact so that damage reaches the records behind it.
        for (std::size_t cut = 0; cut < file.size(); ++cut) {
            Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            std::vector<sim::CapturedPacket> packets;
            std::string error;
            if (sim::ParseCapture(part, &packets, &error)) {
                sim::TcpConnections(packets);
            } else {
                EXPECT_FALSE(error.empty());
            }
            // The same with a byte in the middle of every frame turned over.
            if (cut > 24) part[cut - 1] ^= 0xFF;
            if (sim::ParseCapture(part, &packets, &error)) sim::TcpConnections(packets);
        }
    }
}

TEST(CaptureReplay, BinaryOffsetsAreNamedByTheirField) {
    Bytes block(500);
    // These bytes are the low ends of big-endian 32-bit words at offsets 0, 4 and 16.
    block[3] = 1;
    block[7] = 3;
    block[19] = 104;
    sim::BinaryLayout layout;
    layout.AddTurn(block.data(), block.size());
    const Bytes raw(300, 7);
    layout.AddTurn(raw.data(), raw.size());
    EXPECT_EQ("request 1 (live stream start), header seq", layout.FieldAt(9));
    EXPECT_EQ("request 1 (live stream start), channel mask", layout.FieldAt(31));
    EXPECT_EQ("request 1 (live stream start), byte 200 behind the body", layout.FieldAt(200));
    // Offsets run on over all turns: the first one takes 500 bytes, so 510 is byte 10 of the
    // second.
    EXPECT_EQ("raw data, byte 10", layout.FieldAt(510));
    sim::IgnoredFields ignore;
    std::string error;
    ASSERT_TRUE(sim::ParseIgnoredFields("seq", &ignore, &error));
    EXPECT_TRUE(layout.Ignored(8, ignore));
    // The sequence field covers bytes 8 to 11, so 12 already belongs to the next field and must
    // still be compared.
    EXPECT_FALSE(layout.Ignored(12, ignore));
    EXPECT_FALSE(sim::ParseIgnoredFields("seq,bogus", &ignore, &error));
}

TEST(CaptureReplay, MctpRequestsCompareLineByLine) {
    // Exactly 15 bytes with its line end, as the fixed Content-Length in the lambda says; changing
    // one means changing the other.
    const std::string body = "Segment-Num:0\r\n";
    auto request = [&](const std::string& function, const std::string& cseq) {
        return Text("REMOTE " + function + " MCTP/1.0\r\nCSeq:" + cseq + "\r\nContent-Length:15\r\n\r\n" + body);
    };
    sim::IgnoredFields ignore;
    ignore.cseq = true;
    EXPECT_EQ(static_cast<long>(request("F", "1").size()),
              sim::MctpMessageLength(request("F", "1").data(), request("F", "1").size()));
    // The first line takes 19 bytes, so 20 bytes stop just inside the second, and 0 reports that
    // the message is not complete.
    EXPECT_EQ(0, sim::MctpMessageLength(request("F", "1").data(), 20));
    EXPECT_FALSE(sim::CompareMctp(request("ZU_A", "9"), request("ZU_A", "10"), ignore).differs);
    const sim::MessageDifference d = sim::CompareMctp(request("ZU_A", "9"), request("ZU_B", "9"), ignore);
    EXPECT_TRUE(d.differs);
    // "REMOTE " has 7 characters and "ZU_" has 3, so the differing letter is at offset 10.
    EXPECT_EQ(10u, d.offset);
    EXPECT_EQ("start line", d.field);
    const sim::MessageDifference e = sim::CompareMctp(request("ZU_A", "9"), request("ZU_A", "10"), {});
    EXPECT_EQ("header CSeq", e.field);
    EXPECT_EQ(27u, e.offset);  // the first digit of the value
}

}  // namespace
