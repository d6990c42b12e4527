/*
 * Accepts connections and serves the requests on each in turn: Serve reads a block, checks it
 * against the command's layout, records it and passes it to the handler registered for its code.
 * Identification, password check, live stream and stream sound are built in; other families add
 * theirs through Register. Settings, handlers and recorded requests are guarded by lock_, and the
 * built-in handlers work on a copy of the settings, so a change reaches later requests only.
 * stopping_ is polled by the waits and streams, so that Stop can end them.
 */
#include "sim/recorder/recorder_sim.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/recorder/command_layout.h"
#include "sim/server/loopback.h"

namespace sim {

namespace {
constexpr std::uint32_t kCmdLiveStream = 3;
constexpr std::uint32_t kCmdIdentify = 10;
constexpr std::uint32_t kCmdCheckPassword = 25;
constexpr std::uint32_t kCmdStreamSound = 26;
constexpr std::size_t kBody = 20;
constexpr std::size_t kTextWidth = 32;
constexpr long kRequestWaitMs = 30000;
// Bounds how long one read in HoldUntilClosed can delay noticing a stop.
constexpr long kHoldSliceMs = 100;

void PutLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
}  // namespace

// The built-in handlers are ordinary map entries, so SetHandler can replace them.
RecorderSim::RecorderSim() {
    handlers_[kCmdIdentify] = [](RecorderSim& s, Connection& c, const Request& r) { s.Identify(c, r); };
    handlers_[kCmdCheckPassword] = [](RecorderSim& s, Connection& c, const Request& r) { s.CheckPassword(c, r); };
    handlers_[kCmdLiveStream] = [](RecorderSim& s, Connection& c, const Request& r) { s.LiveStream(c, r); };
    handlers_[kCmdStreamSound] = [](RecorderSim& s, Connection& c, const Request& r) { s.StreamSound(c, r); };
}

// Connections use the members, so serving has to end before they are destroyed.
RecorderSim::~RecorderSim() { Stop(); }

bool RecorderSim::Start(const std::string& address, std::uint16_t port) {
    // Cleared before the server starts, because Serve returns at once while it is set; this also
    // allows a start after a stop.
    stopping_.store(false);
    std::string at = address.empty() ? PickLoopbackAddress(port) : address;
    return server_.Start(at, port, [this](Connection& c) { Serve(c); });
}

void RecorderSim::Stop() {
    // Set before the server is stopped, so that handlers waiting or streaming leave their loops.
    stopping_.store(true);
    server_.Stop();
}

void RecorderSim::SetIdentity(std::uint8_t typeByte, std::uint8_t subTypeByte) {
    std::lock_guard<std::mutex> g(lock_);
    settings_.typeByte = typeByte;
    settings_.subTypeByte = subTypeByte;
}

void RecorderSim::SetIdentifyFault(IdentifyFault fault) {
    std::lock_guard<std::mutex> g(lock_);
    settings_.identifyFault = fault;
}

void RecorderSim::AddUser(const std::string& name, const std::string& password, std::int32_t answer) {
    std::lock_guard<std::mutex> g(lock_);
    // users and answers are parallel lists: CheckPassword uses one index for both, so they must
    // grow together.
    settings_.users.push_back({name, password});
    settings_.answers.push_back(answer);
}

void RecorderSim::SetRefusalAnswer(std::int32_t answer) {
    std::lock_guard<std::mutex> g(lock_);
    settings_.refusalAnswer = answer;
}

void RecorderSim::SetStreamRate(std::uint32_t bytesPerSecond, std::uint32_t chunkSize) {
    std::lock_guard<std::mutex> g(lock_);
    settings_.bytesPerSecond = bytesPerSecond;
    // A chunk of 0 bytes would leave LiveStream looping without advancing, hence at least 1.
    settings_.chunkSize = std::max<std::uint32_t>(1, chunkSize);
}

// A running stream keeps the copy it started with; the script applies from the channel's next
// stream on.
void RecorderSim::ScriptStream(int channel, const StreamScript& script) {
    std::lock_guard<std::mutex> g(lock_);
    settings_.scripts[channel] = script;
}

void RecorderSim::SetSoundAnswer(std::int32_t errorcode) {
    std::lock_guard<std::mutex> g(lock_);
    settings_.soundAnswer = errorcode;
}

void RecorderSim::SetHandler(std::uint32_t command, CommandHandler handler) {
    std::lock_guard<std::mutex> g(lock_);
    // Masked the same way as in Serve, so the key matches the low byte that requests are looked up
    // by.
    handlers_[command & 0xFF] = std::move(handler);
}

void RecorderSim::Register(std::uint32_t command, FamilyHandler handler) {
    // Wraps the handler to drop the recorder argument, which a family does not need.
    SetHandler(command, [h = std::move(handler)](RecorderSim&, Connection& c, const Request& r) { h(c, r); });
}

unsigned char RecorderSim::PatternByte(int channel, std::uint64_t i) {
    // Differs between channels, and a block that is lost, repeated or moved
    // by any whole number of bytes shows up.
    return static_cast<unsigned char>(i * 13 + (i >> 8) * 7 + (i >> 16) * 3 + static_cast<std::uint64_t>(channel) * 59);
}

namespace {
// PatternByte(channel, i) is T[i mod 65536] + 3 * (i / 65536) + 59 * channel
// (mod 256), with T[j] = 13 j + 7 (j / 256): whole 64 KiB windows are one
// table copy plus a constant, so the stream is made as fast as memory moves.
struct PatternTable {
    unsigned char t[65536];
    PatternTable() {
        for (std::uint32_t j = 0; j < 65536; ++j) t[j] = static_cast<unsigned char>(j * 13 + (j >> 8) * 7);
    }
};
// Built on first use and only once, even when several streams start together.
const PatternTable& Table() {
    static const PatternTable table;
    return table;
}
}  // namespace

// Writes the bytes PatternByte gives for from, from + 1 and so on, split at 64 KiB boundaries. For
// channel 0, from 65530 and n 10, the first run is 6 bytes with add 0 and the second is 4 bytes
// with add 3.
void RecorderSim::FillPattern(int channel, std::uint64_t from, unsigned char* out, std::size_t n) {
    const unsigned char* t = Table().t;
    while (n > 0) {
        const std::size_t at = static_cast<std::size_t>(from & 0xFFFF);
        const std::size_t run = std::min<std::size_t>(n, 65536 - at);
        // Constant within a run, because from >> 16 changes only at a window boundary.
        const unsigned char add =
            static_cast<unsigned char>((from >> 16) * 3 + static_cast<std::uint64_t>(channel) * 59);
        for (std::size_t k = 0; k < run; ++k) out[k] = static_cast<unsigned char>(t[at + k] + add);
        out += run;
        from += run;
        n -= run;
    }
}

std::vector<Request> RecorderSim::Requests() const {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

void RecorderSim::RecordRequest(const Request& r) {
    std::function<void(const Request&)> observer;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (keepRequests_) requests_.push_back(r);
        // The observer is called on a copy after the lock is released, so it may query the
        // recorder without deadlock.
        observer = observer_;
    }
    if (observer) observer(r);
}

void RecorderSim::SetRequestObserver(std::function<void(const Request&)> observer) {
    std::lock_guard<std::mutex> g(lock_);
    observer_ = std::move(observer);
}

// Affects later requests only; those already kept stay in the list.
void RecorderSim::KeepRequests(bool keep) {
    std::lock_guard<std::mutex> g(lock_);
    keepRequests_ = keep;
}

std::vector<std::string> RecorderSim::Malformed() const {
    std::lock_guard<std::mutex> g(lock_);
    return malformed_;
}

// Requests are stored with the low byte of their command field, so only a command below 256 can
// match.
std::vector<Request> RecorderSim::Requests(std::uint32_t command) const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<Request> out;
    for (const Request& r : requests_)
        if (r.command == command) out.push_back(r);
    return out;
}

// A channel without a counter reports 0.
std::uint64_t RecorderSim::StreamBytesSent(int channel) const {
    return channel >= 0 && channel < static_cast<int>(bytesSent_.size()) ? bytesSent_[channel].load() : 0;
}

namespace {
bool WaitForCount(const std::atomic<int>& count, int n, std::uint32_t ms) {
    std::uint32_t start = plat::TickMs();
    // Waits for exactly n, and looks at the count before the clock, so a count that is already
    // right succeeds even with ms 0.
    while (count.load() != n) {
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(2);
    }
    return true;
}
}  // namespace

bool RecorderSim::WaitForActiveStreams(int n, std::uint32_t ms) const { return WaitForCount(activeStreams_, n, ms); }
bool RecorderSim::WaitForConnectionsClosed(int n, std::uint32_t ms) const {
    std::uint32_t start = plat::TickMs();
    for (;;) {
        const int accepted = server_.Accepted();
        // The minimum n keeps the wait from succeeding at 0 of 0, before the client has connected
        // at all.
        if (accepted >= n && closedConnections_.load() == accepted) return true;
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(2);
    }
}

void RecorderSim::HoldUntilClosed(Connection& c) const {
    unsigned char sink[256];
    while (!stopping_.load())
        if (c.ReadSome(sink, sizeof sink, kHoldSliceMs) < 0) return;
}

// One copy gives a handler consistent settings throughout, and the lock is not held while it
// writes.
RecorderSim::Settings RecorderSim::Snapshot() const {
    std::lock_guard<std::mutex> g(lock_);
    return settings_;
}

void RecorderSim::Serve(Connection& c) {
    // Its destructor counts the connection as closed on whichever return path Serve takes.
    struct CountClosed {
        std::atomic<int>& n;
        ~CountClosed() { ++n; }
    } closed{closedConnections_};
    for (;;) {
        Request r;
        // Only the header is read at first, since the size of the rest depends on the command in
        // it.
        if (stopping_.load() || !c.ReadExact(r.raw.data(), kHeaderSize, kRequestWaitMs)) return;
        r.command = r.BE32(4) & 0xFF;
        const CommandLayout* layout = FindCommandLayout(r.command);
        // Grows the block to 1024 bytes for command 32 and keeps the header already read; an
        // unknown command is taken as 500 bytes.
        r.raw.resize(layout ? layout->blockSize : kRequestBlockSize);
        if (!c.ReadExact(r.raw.data() + kHeaderSize, r.raw.size() - kHeaderSize, kRequestWaitMs)) return;
        // The lookup uses the low byte but the check compares the whole field: 0x103 finds command
        // 3 and is then reported as field 259.
        const std::string fault = layout ? CheckRequest(*layout, r.raw.data()) : std::string();
        CommandHandler handler;
        std::function<void(const Request&)> observer;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (keepRequests_) requests_.push_back(r);
            if (!fault.empty()) malformed_.push_back(fault);
            auto it = handlers_.find(r.command);
            // A malformed request is recorded but gets no handler, so it ends the connection below
            // without an answer.
            if (it != handlers_.end() && fault.empty()) handler = it->second;
            observer = observer_;
        }
        // Runs before the handler, so the observer has seen a request by the time the client gets
        // the answer.
        if (observer) observer(r);
        if (!handler) return;
        handler(*this, c, r);
        // A handler that leaves the connection open lets the client send its next request on it.
        if (c.Closed()) return;
    }
}

void RecorderSim::Identify(Connection& c, const Request&) {
    Settings s = Snapshot();
    // Closes without a byte of answer, unlike Short, which starts one.
    if (s.identifyFault == IdentifyFault::SilentClose) {
        c.Close();
        return;
    }
    std::vector<unsigned char> answer(kRequestBlockSize, 0);
    PutLE32(answer.data(), static_cast<std::uint32_t>(answer.size()));
    // This word is 1 in a normal answer and 0 for the Unconfirmed fault.
    PutLE32(answer.data() + 20, s.identifyFault == IdentifyFault::Unconfirmed ? 0 : 1);
    answer[26] = s.typeByte;
    answer[27] = s.subTypeByte;
    if (s.identifyFault == IdentifyFault::Short) {
        // The head still announces 500 bytes, so the client sees the answer break off.
        c.WriteAll(answer.data(), 100);
        c.Close();
        return;
    }
    c.WriteAll(answer);
}

void RecorderSim::CheckPassword(Connection& c, const Request& r) {
    Settings s = Snapshot();
    // The name fills bytes 20 to 51 and the password bytes 52 to 83.
    const std::string user = r.Text(kBody, kTextWidth);
    const std::string password = r.Text(kBody + kTextWidth, kTextWidth);
    std::int32_t answer = s.refusalAnswer;
    // The loop does not stop at a match, so the entry added last decides when a name and password
    // pair occurs twice.
    for (std::size_t i = 0; i < s.users.size(); ++i)
        if (s.users[i][0] == user && s.users[i][1] == password) answer = s.answers[i];
    c.WriteAll(RespHead(8, answer));
}

void RecorderSim::StreamSound(Connection& c, const Request&) { c.WriteAll(RespHead(8, Snapshot().soundAnswer)); }

// Sends the answer and then stream bytes until the script's limit, a failed write or a stop.
// Depending on the script it refuses, stays silent after the answer, plays whole pictures, or
// sends chunks of a source or of the pattern.
void RecorderSim::LiveStream(Connection& c, const Request& r) {
    Settings s = Snapshot();
    // The lowest set bit selects the channel: 0x0A gives channel 1, and an empty mask leaves 32,
    // which is refused.
    const std::uint32_t mask = r.BE32(28);
    int channel = 0;
    while (channel < 32 && !(mask & (1u << channel))) ++channel;
    StreamScript script;
    auto it = s.scripts.find(channel);
    if (it != s.scripts.end()) script = it->second;

    if (channel == 32 || script.refuseWith != 0) {
        // Without a scripted errorcode the refusal of an empty mask is 1.
        c.WriteAll(RespHead(8, script.refuseWith != 0 ? script.refuseWith : 1));
        HoldUntilClosed(c);
        c.Close();
        return;
    }

    // Numbered across channels, so each accepted stream gets its own second id.
    const std::uint32_t number = ++streamStarts_;
    // At least a head is sent, while the announced size stays the scripted one; the ids need 16
    // bytes and are left out of a shorter answer.
    std::vector<unsigned char> out(std::max<std::uint32_t>(script.responseSize, 8), 0);
    PutLE32(out.data(), script.responseSize);
    if (out.size() >= 16) {
        PutLE32(out.data() + 8, StreamId1(channel));
        PutLE32(out.data() + 12, StreamId2(number));
    }
    std::atomic<std::uint64_t>* counter = channel < static_cast<int>(bytesSent_.size()) ? &bytesSent_[channel] : nullptr;
    // Starts again at 0, so StreamBytesSent tells about the channel's latest stream, without the
    // answer's bytes.
    if (counter) counter->store(0);

    if (script.silent) {
        // Counted before the write, so that the stream is active by the time the client has the
        // answer.
        ++activeStreams_;
        c.WriteAll(out);
        HoldUntilClosed(c);
        --activeStreams_;
        c.Close();
        return;
    }

    // Sending by pictures needs the source, its picture list and a rate; otherwise the chunk loop
    // below runs.
    if (script.source && script.pictures && !script.pictures->empty() && script.picturesPerSecond > 0) {
        ++activeStreams_;
        StreamPictures(c, script, std::move(out), counter);
        --activeStreams_;
        c.Close();
        return;
    }

    // The first stream bytes go out in the same write as the answer, so
    // that they arrive in the same packet.
    ++activeStreams_;
    std::uint64_t sent = 0;
    const std::uint32_t start = plat::TickMs();
    bool first = true;
    // The first pass always runs, so the answer goes out even with dropAfter 0.
    while (!stopping_.load() && (first || sent < script.dropAfter)) {
        // The last chunk is cut to the limit: dropAfter 10000 with chunks of 4096 sends 4096, 4096
        // and 1808.
        std::uint64_t n = std::min<std::uint64_t>(s.chunkSize, script.dropAfter - sent);
        // Stream bytes go behind the answer in the first pass and overwrite the buffer from its
        // start in later ones.
        std::size_t head = first ? out.size() : 0;
        out.resize(head + static_cast<std::size_t>(n));
        if (script.source && !script.source->empty()) {
            const std::vector<unsigned char>& src = *script.source;
            // Indexing by the running total lets the source repeat without a jump between chunks.
            for (std::uint64_t i = 0; i < n; ++i) out[head + i] = src[(sent + i) % src.size()];
        } else {
            FillPattern(channel, sent, out.data() + head, static_cast<std::size_t>(n));
        }
        if (!c.WriteAll(out)) break;
        first = false;
        sent += n;
        if (counter) counter->store(sent);
        // A rate of 0 sends without pausing.
        if (s.bytesPerSecond) {
            // Pace by the total so far, so that sleeps do not add up to drift.
            const std::uint64_t dueMs = sent * 1000 / s.bytesPerSecond;
            for (;;) {
                const std::uint64_t elapsed = plat::TickMs() - start;
                if (dueMs <= elapsed || stopping_.load()) break;
                // Naps of at most 50 ms let a stop end a long pause early.
                plat::SleepMs(static_cast<std::uint32_t>(std::min<std::uint64_t>(dueMs - elapsed, 50)));
            }
        }
    }
    --activeStreams_;
    c.Close();
}

// out arrives holding the answer, so the first write carries it together with the first picture.
// The caller has checked that the list is not empty and the rate is above 0, and it closes the
// connection afterwards.
void RecorderSim::StreamPictures(Connection& c, const StreamScript& script, std::vector<unsigned char> out,
                                 std::atomic<std::uint64_t>* counter) {
    const std::vector<unsigned char>& src = *script.source;
    const std::vector<AccessUnit>& pictures = *script.pictures;
    const std::uint32_t start = plat::TickMs();
    std::uint64_t sent = 0, shown = 0;
    while (!stopping_.load()) {
        // Starts over with the first picture after the last.
        const AccessUnit& u = pictures[shown % pictures.size()];
        out.insert(out.end(), src.begin() + static_cast<std::ptrdiff_t>(u.offset),
                   src.begin() + static_cast<std::ptrdiff_t>(u.offset + u.size));
        if (!c.WriteAll(out)) return;
        sent += u.size;
        if (counter) counter->store(sent);
        // Tested after a whole picture, so none is cut: with pictures of 4000 bytes and dropAfter
        // 10000 the stream ends at 12000.
        if (sent >= script.dropAfter) return;
        out.clear();
        ++shown;
        // Pace by the pictures so far, so that sleeps do not add up to drift.
        const auto dueMs = static_cast<std::uint64_t>(static_cast<double>(shown) * 1000.0 / script.picturesPerSecond);
        for (;;) {
            const std::uint64_t elapsed = plat::TickMs() - start;
            if (dueMs <= elapsed || stopping_.load()) break;
            plat::SleepMs(static_cast<std::uint32_t>(std::min<std::uint64_t>(dueMs - elapsed, 50)));
        }
    }
}

}  // namespace sim
