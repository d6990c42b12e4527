/*
 * Plays the recorder's side of captured connections and checks that the library sends what it sent
 * in the capture. Load prepares each connection's client bytes, and Start opens one listener per
 * captured port with Serve as its handler. Serve reads the first request, Claim pairs the
 * connection with a captured one that begins alike, and Play walks through its events, checking
 * client bytes and writing server bytes with the captured pauses. The connections share the
 * claimed flags, the done count and the first difference under lock_. One difference ends the
 * whole replay.
 */
#include "sim/replay/replay_session.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/clock.h"
#include "platform/thread.h"

namespace sim {

namespace {

constexpr long kWaitMs = 30000;               // longest the library may be silent where the capture has bytes
constexpr std::uint64_t kPauseCapMs = 30000;  // longest captured pause played back
// Sleeps are cut into slices of this length, so a stop or a difference elsewhere is noticed soon.
constexpr std::uint32_t kSliceMs = 50;

std::string Hex(const unsigned char* p, std::size_t n) {
    std::string s;
    // Room for a space, two digits and the closing zero.
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
        s += b;
    }
    return n ? s : "nothing";
}

}  // namespace

SessionReplayer::SessionReplayer() = default;
SessionReplayer::~SessionReplayer() { Stop(); }

// Replaces the captured connections. For each it builds the client bytes as one stream, the layout
// that names binary offsets, and the message ends for MCTP.
bool SessionReplayer::Load(const std::string& path, std::string* error) {
    std::vector<CapturedPacket> packets;
    if (!ReadCaptureFile(path, &packets, error)) return false;
    captured_.clear();
    for (CapturedConnection& c : TcpConnections(packets)) {
        Prepared p;
        p.cap = std::move(c);
        bool lastFromClient = false;
        std::size_t turnStart = 0;
        for (const CapturedEvent& e : p.cap.events) {
            if (e.close || e.data.empty()) continue;
            // A turn ends when server data follows client data. The cut matters because AddTurn
            // lets a raw run reach the end of its turn: a request sent after raw data is found
            // only if it starts a new turn.
            if (!e.fromClient && lastFromClient) {
                p.layout.AddTurn(p.client.data() + turnStart, p.client.size() - turnStart);
                turnStart = p.client.size();
            }
            if (e.fromClient) p.client.insert(p.client.end(), e.data.begin(), e.data.end());
            lastFromClient = e.fromClient;
        }
        // The last turn has no server data behind it to close it.
        if (p.client.size() > turnStart) p.layout.AddTurn(p.client.data() + turnStart, p.client.size() - turnStart);
        p.mctp = LooksLikeMctp(p.client);
        if (p.mctp) {
            std::size_t at = 0;
            while (at < p.client.size()) {
                const long n = MctpMessageLength(p.client.data() + at, p.client.size() - at);
                // Message ends are offsets in the client stream: messages of 300 and 400 bytes
                // give 300 and 700. A cut-off last message gets no end.
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
                p.messageEnds.push_back(at);
            }
        }
        captured_.push_back(std::move(p));
    }
    if (captured_.empty()) return *error = path + " holds no TCP connection with its opening SYN", false;
    return true;
}

// The set drops duplicates, since many connections can go to one port and each port can be
// listened on only once.
std::vector<std::uint16_t> SessionReplayer::Ports() const {
    std::set<std::uint16_t> ports;
    for (const Prepared& p : captured_) ports.insert(p.cap.serverPort);
    return std::vector<std::uint16_t>(ports.begin(), ports.end());
}

// Opens the listeners, on the server address of the first captured connection when none is given.
// Load must have run before, as the ports come from the capture.
bool SessionReplayer::Start(const std::string& address, std::string* error) {
    address_ = address;
    if (address_.empty()) {
        char text[16];
        plat::FormatIPv4(captured_.empty() ? 0 : captured_[0].cap.serverAddrNbo, text);
        address_ = text;
    }
    for (std::uint16_t port : Ports()) {
        auto server = std::make_unique<TcpServer>();
        // The handler keeps this object's address, so the servers must be stopped before the
        // object goes; the destructor does so. The port is copied for each listener.
        if (!server->Start(address_, port, [this, port](Connection& c) { Serve(c, port); })) {
            *error = "cannot listen on " + address_ + ":" + std::to_string(port);
            // Closes the listeners that were already opened for earlier ports.
            Stop();
            return false;
        }
        servers_.push_back(std::move(server));
    }
    return true;
}

// The flag is set first, so that serving code leaves its waits. The lock is released before the
// servers are stopped, because that code takes it again on its way out.
void SessionReplayer::Stop() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& s : servers_) s->Stop();
    servers_.clear();
}

// True after a difference as well as after Stop, so a mismatch on one connection ends the play of
// the others.
bool SessionReplayer::Stopping() const {
    std::lock_guard<std::mutex> g(lock_);
    return stopping_ || !difference_.empty();
}

bool SessionReplayer::Finished() const {
    std::lock_guard<std::mutex> g(lock_);
    return !difference_.empty() || done_ == captured_.size();
}

bool SessionReplayer::Passed() const {
    std::lock_guard<std::mutex> g(lock_);
    return difference_.empty() && done_ == captured_.size();
}

// Returns the condition itself, so false means that the time ran out. The test is repeated here
// because Finished would lock the mutex a second time.
bool SessionReplayer::WaitFinished(std::uint32_t ms) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms),
                             [&] { return !difference_.empty() || done_ == captured_.size(); });
}

std::string SessionReplayer::Report() const {
    std::lock_guard<std::mutex> g(lock_);
    if (!difference_.empty()) return difference_;
    std::string s = std::to_string(done_) + " of " + std::to_string(captured_.size()) + " connections replayed";
    return done_ == captured_.size() ? s + ": the library sent what was captured" : s;
}

void SessionReplayer::Differ(const std::string& text) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!difference_.empty()) return;  // the first one counts
        difference_ = text;
    }
    changed_.notify_all();
}

// Shows at most 8 bytes of each side from the offset on. Where the capture has ended the count is
// 0, which Hex prints as "nothing".
void SessionReplayer::Differ(const Prepared& p, std::size_t offset, const std::string& field,
                             const unsigned char* live, std::size_t liveCount) {
    const std::size_t capturedCount = offset < p.client.size() ? std::min<std::size_t>(8, p.client.size() - offset) : 0;
    Differ("connection " + std::to_string(p.cap.number) + " (" + p.cap.Name() + "): the library's bytes differ at offset " +
           std::to_string(offset) + " (" + field + "): captured " + Hex(p.client.data() + offset, capturedCount) +
           ", received " + Hex(live, std::min<std::size_t>(8, liveCount)));
}

void SessionReplayer::Done() {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++done_;
    }
    changed_.notify_all();
}

// Sleeps until a tick is reached; false means that the replay is ending and the caller must leave
// without writing.
bool SessionReplayer::Wait(std::uint32_t untilTick) const {
    for (;;) {
        if (Stopping()) return false;
        // The signed difference stays right when the tick counter wraps, as the pauses are at most
        // 30 s.
        const std::int32_t left = static_cast<std::int32_t>(untilTick - plat::TickMs());
        if (left <= 0) return true;
        plat::SleepMs(std::min<std::uint32_t>(kSliceMs, static_cast<std::uint32_t>(left)));
    }
}

// Whether the captured client bytes start with `live` (the fields to leave
// out left out); *offset tells where they first differ.
bool SessionReplayer::Matches(const Prepared& p, const std::vector<unsigned char>& live, std::size_t* offset) const {
    if (p.mctp) {
        // Only the first message takes part in choosing the connection; Play checks it again
        // together with the later ones.
        const std::size_t end = p.messageEnds.empty() ? p.client.size() : p.messageEnds[0];
        const std::vector<unsigned char> first(p.client.begin(), p.client.begin() + static_cast<std::ptrdiff_t>(end));
        const MessageDifference d = CompareMctp(first, live, ignore_);
        *offset = d.offset;
        return !d.differs;
    }
    // Running out of live bytes is no difference, so a partial request matches if it agrees so
    // far. On a match the offset is left untouched.
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (i >= p.client.size() || (live[i] != p.client[i] && !p.layout.Ignored(i, ignore_))) {
            *offset = i;
            return false;
        }
    }
    return true;
}

// Collects the first request or message. False means closed or silent for too long, and the bytes
// that came before that remain in *first.
bool SessionReplayer::ReadFirst(Connection& c, bool mctp, std::vector<unsigned char>* first) {
    unsigned char buf[4096];
    for (;;) {
        if (mctp) {
            const long n = MctpMessageLength(first->data(), first->size());
            if (n > 0) return true;
            if (n < 0) return true;  // not a message: compared as it is
        } else if (first->size() >= 20 && first->size() >= RequestBlockSize(first->data())) {
            return true;
        }
        std::size_t want = sizeof buf;
        // Asks for just the missing bytes, first up to 20 for the header, then up to the block
        // size that the header implies. A 500-byte request takes at least two reads, of 20 and 480
        // bytes, and nothing behind it is consumed.
        if (!mctp) want = (first->size() < 20 ? 20 : RequestBlockSize(first->data())) - first->size();
        const long r = c.ReadSome(buf, want, kWaitMs);
        if (r <= 0) return false;
        first->insert(first->end(), buf, buf + r);
    }
}

// Finds the first unclaimed connection of this port and protocol that starts like the live one.
// Search and claim share one lock, so two live connections cannot take the same captured one. On
// failure the difference is reported and null returned.
SessionReplayer::Prepared* SessionReplayer::Claim(std::uint16_t port, const std::vector<unsigned char>& first,
                                                  bool mctp) {
    std::unique_lock<std::mutex> g(lock_);
    Prepared* nearest = nullptr;
    std::size_t nearestOffset = 0;
    for (Prepared& p : captured_) {
        if (p.claimed || p.cap.serverPort != port || p.mctp != mctp) continue;
        std::size_t offset = 0;
        if (Matches(p, first, &offset)) {
            p.claimed = true;
            return &p;
        }
        // Remembers the candidate that agreed longest, so the report shows the likeliest intended
        // connection; the earlier one wins a tie.
        if (!nearest || offset > nearestOffset) nearest = &p, nearestOffset = offset;
    }
    g.unlock();  // Differ takes the lock itself
    if (nearest) {
        const std::string field = mctp ? "first message" : nearest->layout.FieldAt(nearestOffset);
        Differ(*nearest, nearestOffset, field + "; no captured connection to this port starts so",
               first.data() + std::min(nearestOffset, first.size()), first.size() - std::min(nearestOffset, first.size()));
    } else {
        Differ("the library opened a connection to port " + std::to_string(port) +
               " that the capture does not have (every captured one is used)");
    }
    return nullptr;
}

// Handles one live connection from its first byte to its end. A return without Done leaves the
// count short, so the replay cannot pass without this connection.
void SessionReplayer::Serve(Connection& c, std::uint16_t port) {
    bool mctp = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        // How to read must be known before the first byte arrives, so the first unclaimed captured
        // connection of the port decides between MCTP and binary.
        for (const Prepared& p : captured_)
            if (!p.claimed && p.cap.serverPort == port) {
                mctp = p.mctp;
                break;
            }
    }
    std::vector<unsigned char> first;
    if (!ReadFirst(c, mctp, &first) && first.empty()) {
        // A connection the library closed without a byte: one captured so.
        std::unique_lock<std::mutex> g(lock_);
        for (Prepared& p : captured_)
            if (!p.claimed && p.cap.serverPort == port && p.client.empty()) {
                p.claimed = true;
                // Done takes the lock itself, so it must be free by then.
                g.unlock();
                Done();
                return;
            }
    }
    // Another connection may have ended the replay during the read; claiming now would serve no
    // purpose.
    if (Stopping()) return;
    Prepared* p = Claim(port, first, mctp);
    if (p) Play(c, *p, first);
}

// Goes through the captured events in order. For binary connections, live and captured offsets are
// equal. For MCTP they drift apart when an ignored value has another length, so capturedAt and
// liveMessageStart advance separately.
void SessionReplayer::Play(Connection& c, Prepared& p, const std::vector<unsigned char>& first) {
    std::vector<unsigned char> live = first;  // the library's bytes so far
    std::size_t capturedAt = 0;               // captured client bytes passed
    std::size_t message = 0;                  // MCTP: next message to check
    std::size_t liveMessageStart = 0;
    // The anchor ties a captured moment to a real one. Client events move it and server events do
    // not, so pauses count from the library's last action.
    std::uint32_t anchorTick = plat::TickMs();
    std::uint64_t anchorMicros = p.cap.events.empty() ? 0 : p.cap.events[0].micros;
    bool clientClosed = false;
    unsigned char buf[16384];

    // Reads until the library's bytes reach `need`; false (reported) when it
    // stops short.  Binary bytes are checked as they come.
    auto readTo = [&](std::size_t need) -> bool {
        while (live.size() < need) {
            // Only new bytes are checked below; those already in live passed here before, or in
            // Matches when the connection was claimed.
            const std::size_t before = live.size();
            // A negative result is taken as closed and 0 as silence for the whole wait. Once
            // closed, the socket is not read again.
            const long r = clientClosed ? -1 : c.ReadSome(buf, sizeof buf, kWaitMs);
            if (Stopping()) return false;
            if (r <= 0) {
                if (r < 0) clientClosed = true;
                Differ(p, live.size(),
                       p.layout.FieldAt(live.size()) +
                           (r < 0 ? "; the library closed the connection" : "; the library sent nothing for 30 s"),
                       nullptr, 0);
                return false;
            }
            live.insert(live.end(), buf, buf + r);
            if (!p.mctp) {
                for (std::size_t i = before; i < live.size(); ++i) {
                    // A read may bring more than was needed, even bytes of later turns. They are
                    // checked at once, and the next call finds them in live.
                    if (i >= p.client.size()) {
                        Differ(p, i, "more bytes than captured", &live[i], live.size() - i);
                        return false;
                    }
                    if (live[i] != p.client[i] && !p.layout.Ignored(i, ignore_)) {
                        Differ(p, i, p.layout.FieldAt(i), &live[i], live.size() - i);
                        return false;
                    }
                }
            }
        }
        return true;
    };
    // MCTP: checks each message of the library whose captured twin ends by `upTo`.
    auto checkMessages = [&](std::size_t upTo) -> bool {
        // An event may end in the middle of a message. With ends at 300 and 700 and upTo at 500,
        // only the first message is checked; the second waits for the event that reaches 700.
        while (message < p.messageEnds.size() && p.messageEnds[message] <= upTo) {
            const std::size_t capStart = message ? p.messageEnds[message - 1] : 0;
            long n = 0;
            // A read can also bring the start of the next message, which stays in live for the
            // next round.
            while ((n = MctpMessageLength(live.data() + liveMessageStart, live.size() - liveMessageStart)) == 0) {
                const long r = clientClosed ? -1 : c.ReadSome(buf, sizeof buf, kWaitMs);
                if (Stopping()) return false;
                if (r <= 0) {
                    if (r < 0) clientClosed = true;
                    Differ(p, capStart, "message " + std::to_string(message + 1) + " missing or cut short", nullptr, 0);
                    return false;
                }
                live.insert(live.end(), buf, buf + r);
            }
            const std::size_t len = n < 0 ? live.size() - liveMessageStart : static_cast<std::size_t>(n);
            const std::vector<unsigned char> a(p.client.begin() + static_cast<std::ptrdiff_t>(capStart),
                                               p.client.begin() + static_cast<std::ptrdiff_t>(p.messageEnds[message]));
            const std::vector<unsigned char> b(live.begin() + static_cast<std::ptrdiff_t>(liveMessageStart),
                                               live.begin() + static_cast<std::ptrdiff_t>(liveMessageStart + len));
            const MessageDifference d = CompareMctp(a, b, ignore_);
            // A negative length is reported even when the comparison found nothing, since the
            // bytes cannot be cut into a message.
            if (d.differs || n < 0) {
                const std::size_t at = liveMessageStart + d.offset;
                Differ("connection " + std::to_string(p.cap.number) + " (" + p.cap.Name() +
                       "): the library's bytes differ at offset " + std::to_string(at) + " (message " +
                       std::to_string(message + 1) + ", " + (n < 0 ? "not a message" : d.field) + "): received " +
                       Hex(live.data() + at, std::min<std::size_t>(8, live.size() - std::min(at, live.size()))));
                return false;
            }
            // Advances by the live length, not the captured one, as the two may differ in an
            // ignored value.
            liveMessageStart += len;
            ++message;
        }
        return true;
    };

    for (std::size_t i = 0; i < p.cap.events.size(); ++i) {
        const CapturedEvent& e = p.cap.events[i];
        if (Stopping()) return;
        if (e.fromClient && !e.close) {
            // Counts the client bytes of the capture up to this event; the library must have sent
            // that much before any later server bytes go out.
            capturedAt += e.data.size();
            if (p.mctp ? !checkMessages(capturedAt) : !readTo(capturedAt)) return;
            anchorTick = plat::TickMs();
            anchorMicros = e.micros;
        } else if (e.fromClient) {
            // The library closed here in the capture: it must close now, and send nothing more.
            for (;;) {
                const long r = clientClosed ? -1 : c.ReadSome(buf, sizeof buf, kWaitMs);
                if (Stopping()) return;
                // Closed, as captured. Silence and further bytes both end in a difference below.
                if (r < 0) break;
                if (r == 0) {
                    Differ("connection " + std::to_string(p.cap.number) + " (" + p.cap.Name() +
                           "): the library kept the connection open where the capture has it closed");
                    return;
                }
                live.insert(live.end(), buf, buf + r);
                Differ(p, live.size() - static_cast<std::size_t>(r), "more bytes than captured",
                       live.data() + live.size() - r, static_cast<std::size_t>(r));
                return;
            }
            clientClosed = true;
            anchorTick = plat::TickMs();
            anchorMicros = e.micros;
        } else if (!e.close) {
            // The pause runs from the anchor, not from the previous write. With the client event
            // at 2000000 and server events at 2150000 and 2400000 microseconds, the writes fall
            // 150 ms and 400 ms after the library's bytes came. A stamp before the anchor gives no
            // pause.
            const std::uint64_t gapMs = e.micros > anchorMicros ? (e.micros - anchorMicros) / 1000 : 0;
            if (!Wait(anchorTick + static_cast<std::uint32_t>(std::min(gapMs, kPauseCapMs)))) return;
            if (!c.WriteAll(e.data.data(), e.data.size())) {
                // The library has gone: right only when the capture has nothing more of it.
                for (std::size_t k = i; k < p.cap.events.size(); ++k) {
                    if (p.cap.events[k].fromClient && !p.cap.events[k].close) {
                        Differ(p, live.size(), "the library closed the connection; the capture has more of its bytes",
                               nullptr, 0);
                        return;
                    }
                }
                // Nothing but server bytes and closes remained, so the library has sent all it
                // should and the connection counts as played.
                Done();
                return;
            }
        } else {
            // The recorder's own close is timed like its data, so the library sees the connection
            // end after the captured pause.
            const std::uint64_t gapMs = e.micros > anchorMicros ? (e.micros - anchorMicros) / 1000 : 0;
            if (!Wait(anchorTick + static_cast<std::uint32_t>(std::min(gapMs, kPauseCapMs)))) return;
            c.Close();
        }
    }
    if (!c.Closed() && !clientClosed) {
        // The capture ends with the connection open: hold it until the library closes it.
        while (!Stopping() && c.ReadSome(buf, sizeof buf, kSliceMs * 4) >= 0) {
        }
    }
    // Also reached when Stop ends the hold above, so the outcome has to be read before Stop is
    // called.
    Done();
}

}  // namespace sim
