/*
 * Rebuilds client and server byte streams from captured IPv4 packets. TcpConnections makes one
 * pass over the packets: a client SYN opens a Flow, and later segments find it through a map keyed
 * by both endpoints. Take puts a segment's bytes in sequence order, while Append and CloseSide
 * write the resulting events into the connection. Event order therefore depends on when bytes
 * became deliverable, not on when their packets arrived. Holes left at the end become the
 * connection's gap text.
 */
#include "sim/replay/replay_tcp_sessions.h"

#include <map>
#include <memory>
#include <tuple>

#include "platform/net.h"

namespace sim {

namespace {

constexpr std::size_t kPendingLimit = 64u << 20;  // bytes held out of order per direction

// Reassembly state for the bytes one side sends. pendingBytes is the sum of the sizes in pending
// and must change with it, since the limit is checked against it.
struct Direction {
    std::uint32_t next = 0;  // next expected sequence number
    bool finSeen = false;
    std::uint32_t finSeq = 0;
    bool closed = false;
    std::map<std::uint32_t, std::vector<unsigned char>> pending;  // by offset from next at arrival
    std::size_t pendingBytes = 0;
};

// One connection while it is being built. down.next has no meaning until serverSynSeen is set.
struct Flow {
    CapturedConnection c;
    Direction up, down;
    bool serverSynSeen = false;
    bool done = false;
};

std::uint16_t BE16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t BE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
// Copies the bytes as they lie in memory, so the value stays in network byte order on any host.
std::uint32_t Addr(const unsigned char* p) {
    std::uint32_t a = 0;
    auto* b = reinterpret_cast<unsigned char*>(&a);
    for (int i = 0; i < 4; ++i) b[i] = p[i];
    return a;
}

void Append(Flow& f, bool fromClient, std::uint64_t micros, const unsigned char* p, std::size_t n) {
    if (n == 0) return;
    CapturedEvent e;
    e.fromClient = fromClient;
    e.micros = micros;
    e.data.assign(p, p + n);
    f.c.events.push_back(std::move(e));
}

// Does nothing the second time, so a FIN followed by an RST gives one close event.
void CloseSide(Flow& f, Direction& d, bool fromClient, std::uint64_t micros) {
    if (d.closed) return;
    d.closed = true;
    CapturedEvent e;
    e.fromClient = fromClient;
    e.close = true;
    e.micros = micros;
    f.c.events.push_back(std::move(e));
}

// Takes in one segment's data at sequence number seq.
void Take(Flow& f, bool fromClient, std::uint64_t micros, std::uint32_t seq, const unsigned char* p, std::size_t n) {
    Direction& d = fromClient ? f.up : f.down;
    if (d.closed || !f.c.gap.empty()) return;
    // The signed difference stays right when sequence numbers wrap: with next 0xFFFFFFFE and seq 2
    // it is 4, so the segment is ahead.
    const std::int32_t rel = static_cast<std::int32_t>(seq - d.next);
    if (rel < 0) {  // starts with bytes already taken
        // Widened before the negation, because the lowest 32-bit value has no positive
        // counterpart.
        const std::size_t skip = static_cast<std::size_t>(-static_cast<std::int64_t>(rel));
        if (skip >= n) return;
        p += skip;
        n -= skip;
        seq += static_cast<std::uint32_t>(skip);
    } else if (rel > 0) {
        // Once gap is set, Take accepts no more data for either direction of this connection.
        if (d.pendingBytes + n > kPendingLimit) {
            f.c.gap = "more than 64 MiB arrive after bytes missing from the capture";
            return;
        }
        // The key is the absolute sequence number. Of several copies starting at the same number
        // the longest is kept, and pendingBytes grows just by the difference.
        auto& slot = d.pending[seq];
        if (slot.size() < n) {
            d.pendingBytes += n - slot.size();
            slot.assign(p, p + n);
        }
        return;
    }
    Append(f, fromClient, micros, p, n);
    d.next += static_cast<std::uint32_t>(n);
    // Segments that waited for this one.
    for (bool moved = true; moved && !d.pending.empty();) {
        // The map sorts keys as plain unsigned numbers, so after a wrap one pass is not enough.
        // With next 0xFFFFFFF8 and segments waiting at 0x10 and 0xFFFFFFF8 (24 bytes), the first
        // pass skips 0x10 and takes the other; the second takes 0x10.
        moved = false;
        for (auto it = d.pending.begin(); it != d.pending.end();) {
            const std::int32_t r = static_cast<std::int32_t>(it->first - d.next);
            if (r > 0) {
                ++it;
                continue;
            }
            const std::size_t skip = static_cast<std::size_t>(-static_cast<std::int64_t>(r));
            if (skip < it->second.size()) {
                // Released bytes get the time of the segment that filled the hole, which keeps the
                // event times in delivery order.
                Append(f, fromClient, micros, it->second.data() + skip, it->second.size() - skip);
                d.next += static_cast<std::uint32_t>(it->second.size() - skip);
            }
            d.pendingBytes -= it->second.size();
            it = d.pending.erase(it);
            moved = true;
        }
    }
}

}  // namespace

std::size_t CapturedConnection::ClientBytes() const {
    std::size_t n = 0;
    for (const CapturedEvent& e : events)
        if (e.fromClient) n += e.data.size();
    return n;
}

std::string CapturedConnection::Name() const {
    // 16 characters hold the longest dotted address, 15, and its terminator.
    char a[16], b[16];
    plat::FormatIPv4(clientAddrNbo, a);
    plat::FormatIPv4(serverAddrNbo, b);
    return std::string(a) + ":" + std::to_string(clientPort) + " -> " + b + ":" + std::to_string(serverPort);
}

std::vector<CapturedConnection> TcpConnections(const std::vector<CapturedPacket>& packets) {
    using Key = std::tuple<std::uint32_t, std::uint16_t, std::uint32_t, std::uint16_t>;  // client, then server
    // Holds indexes into flows. Nothing is removed from flows, so an index stays valid and the
    // result keeps the opening order.
    std::map<Key, std::size_t> open;
    std::vector<std::unique_ptr<Flow>> flows;
    for (const CapturedPacket& pk : packets) {
        const std::vector<unsigned char>& ip = pk.ipv4;
        if (ip.size() < 20) continue;
        const std::size_t ihl = (ip[0] & 0x0F) * 4u;
        std::size_t total = BE16(&ip[2]);
        if (ihl < 20 || total < ihl || ip[9] != 6) continue;
        if (total > ip.size()) total = ip.size();  // cut by the snap length: what is there
        // The mask covers the more-fragments bit and the fragment offset but not the
        // don't-fragment bit, which ordinary packets may carry.
        if ((BE16(&ip[6]) & 0x3FFF) != 0) continue;  // fragments
        if (total - ihl < 20) continue;
        const unsigned char* tcp = &ip[ihl];
        const std::size_t tcpLen = total - ihl;
        const std::size_t dataOff = (tcp[12] >> 4) * 4u;
        if (dataOff < 20 || dataOff > tcpLen) continue;
        const std::uint32_t src = Addr(&ip[12]), dst = Addr(&ip[16]);
        const std::uint16_t sport = BE16(tcp), dport = BE16(tcp + 2);
        const std::uint32_t seq = BE32(tcp + 4);
        const std::uint8_t flags = tcp[13];
        const bool syn = flags & 0x02, ack = flags & 0x10, fin = flags & 0x01, rst = flags & 0x04;
        const unsigned char* data = tcp + dataOff;
        const std::size_t n = tcpLen - dataOff;

        if (syn && !ack) {  // a new connection from src
            const Key key{src, sport, dst, dport};
            auto f = std::make_unique<Flow>();
            f->c.number = static_cast<int>(flows.size()) + 1;
            f->c.clientAddrNbo = src;
            f->c.clientPort = sport;
            f->c.serverAddrNbo = dst;
            f->c.serverPort = dport;
            // The SYN itself uses one sequence number: after a SYN at 1000 the first data byte is
            // 1001.
            f->up.next = seq + 1;
            // When the same endpoints connect again, the new flow takes over the entry and the
            // earlier one keeps the events it has.
            open[key] = flows.size();
            flows.push_back(std::move(f));
            continue;
        }
        bool fromClient = true;
        auto it = open.find(Key{src, sport, dst, dport});
        if (it == open.end()) {
            it = open.find(Key{dst, dport, src, sport});
            fromClient = false;
        }
        if (it == open.end()) continue;
        Flow& f = *flows[it->second];
        if (!fromClient && syn) {
            f.down.next = seq + 1;
            f.serverSynSeen = true;
            continue;
        }
        // Without the server's SYN there is no number to order its bytes from.
        if (!fromClient && !f.serverSynSeen) continue;
        Direction& d = fromClient ? f.up : f.down;
        Take(f, fromClient, pk.micros, seq, data, n);
        if (fin && !d.finSeen) {
            d.finSeen = true;
            // The FIN comes after its segment's data and may arrive before earlier bytes. If next
            // is 1001 and 100 bytes with FIN arrive at 1101, finSeq is 1201, and the close event
            // waits until 1001 to 1100 have come and next reaches 1201.
            d.finSeq = seq + static_cast<std::uint32_t>(n);
        }
        if (d.finSeen && d.next == d.finSeq) CloseSide(f, d, fromClient, pk.micros);
        // An RST closes its sender's side at once, even with bytes still pending; those are then
        // reported as a gap below.
        if (rst) CloseSide(f, d, fromClient, pk.micros);
        if (f.up.closed && f.down.closed) open.erase(it);
    }
    std::vector<CapturedConnection> out;
    for (auto& f : flows) {
        for (Direction* d : {&f->up, &f->down})
            if (!d->pending.empty() && f->c.gap.empty()) f->c.gap = "bytes are missing from the capture";
        out.push_back(std::move(f->c));
    }
    return out;
}

}  // namespace sim
