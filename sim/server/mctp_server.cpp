/*
 * Answers one MCTP request per connection with a scripted reply. Serve reads the header and body,
 * NextReply chooses the reply, the request is recorded and shown to the observer, and Deliver
 * writes the bytes, possibly in pieces or not at all. MakeHdpBody and ParseHdpBody write and read
 * the segmented body format. The reply queue, handler, observer and recorded requests are shared
 * with the threads that use the server and are guarded by lock_; handler and observer are called
 * without it.
 */
#include "sim/server/mctp_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/thread.h"
#include "sim/server/loopback.h"

namespace sim {
namespace {

// Tested before each read, so the buffer can exceed it by up to one chunk of 4096 bytes.
constexpr std::size_t kMaxHeader = 16384;
constexpr long kReadWaitMs = 10000;
constexpr long kMaxBody = 64L << 20;

// Strips spaces only; tabs and other blanks stay part of the value.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// "name: value" -> trimmed pair; false without a colon.
bool SplitField(const std::string& line, Field* out) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    out->first = Trim(line.substr(0, colon));
    out->second = Trim(line.substr(colon + 1));
    return !out->first.empty();
}

// Splits at CRLF and stops at the first empty line, so the blank line ending a header is not
// returned. A last line without CRLF is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        if (e == pos) break;
        lines.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return lines;
}

// The number must reach the end of the text: "12" is accepted, "12a" and an empty text are not.
bool ParseLong(const std::string& text, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return false;
    *out = v;
    return true;
}

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

}  // namespace

// The name must match exactly, including case, and the first match wins. A missing header and an
// empty one both give an empty string; HasHeader tells them apart.
std::string MctpRequest::Header(const std::string& name) const {
    for (const auto& f : headers)
        if (f.first == name) return f.second;
    return std::string();
}

bool MctpRequest::HasHeader(const std::string& name) const {
    for (const auto& f : headers)
        if (f.first == name) return true;
    return false;
}

Bytes MctpRequest::Raw() const {
    Bytes all = header;
    all.insert(all.end(), body.begin(), body.end());
    return all;
}

// A single segment "abc" becomes Segment-Num:1, Segment-Seq:1 and Data-Length:3, each ended by
// CRLF, then an empty line and the three bytes. Nothing separates the data from the next segment's
// fields, so a reader depends on Data-Length.
Bytes MakeHdpBody(const std::vector<Bytes>& segments) {
    Bytes out;
    Append(out, "Segment-Num:" + std::to_string(segments.size()) + "\r\n");
    for (std::size_t k = 0; k < segments.size(); ++k) {
        Append(out, "Segment-Seq:" + std::to_string(k + 1) + "\r\nData-Length:" +
                        std::to_string(segments[k].size()) + "\r\n\r\n");
        out.insert(out.end(), segments[k].begin(), segments[k].end());
    }
    return out;
}

// Segments are taken in the order they appear; Segment-Seq is neither checked nor kept. On failure
// out may still hold the segments read before the bad one, so use it only when the result is true.
bool ParseHdpBody(const Bytes& body, std::vector<MctpSegment>* out) {
    out->clear();
    // The string has the same length as the body even with zero bytes in the data, so positions
    // found in it apply to both.
    std::string text(body.begin(), body.end());
    std::size_t eol = text.find("\r\n");
    Field count;
    if (eol == std::string::npos || !SplitField(text.substr(0, eol), &count) || count.first != "Segment-Num")
        return false;
    long n = 0;
    if (!ParseLong(count.second, &n) || n < 0) return false;
    std::size_t pos = eol + 2;
    for (long k = 0; k < n; ++k) {
        std::size_t end = text.find("\r\n\r\n", pos);
        if (end == std::string::npos) return false;
        MctpSegment seg;
        // Stays -1 when Data-Length is absent, which the range check below rejects.
        long length = -1;
        for (const std::string& line : Lines(text.substr(pos, end - pos + 2))) {
            Field f;
            if (!SplitField(line, &f)) return false;
            if (f.first == "Data-Length") {
                if (!ParseLong(f.second, &length)) return false;
            } else if (f.first != "Segment-Seq") {
                seg.fields.push_back(f);
            }
        }
        pos = end + 4;
        // The sign is tested before the cast, and pos is at most the text size here, so neither
        // the cast nor the subtraction can wrap.
        if (length < 0 || static_cast<std::size_t>(length) > text.size() - pos) return false;
        seg.data.assign(body.begin() + static_cast<long>(pos), body.begin() + static_cast<long>(pos + length));
        pos += static_cast<std::size_t>(length);
        out->push_back(std::move(seg));
    }
    // Bytes left over after the last announced segment make the body invalid.
    return pos == body.size();
}

MctpReply MctpReply::Ok(std::int32_t returnCode, std::vector<Bytes> segments, std::uint32_t addedDataLength) {
    MctpReply r;
    char rc[16];
    std::snprintf(rc, sizeof rc, "%d", static_cast<int>(returnCode));
    r.headers = {{"Return-Code", rc}, {"AddedData-Length", std::to_string(addedDataLength)}};
    r.segments = std::move(segments);
    return r;
}

// With noBody set, Serialize sends no Segment-Num line and counts a body length of 0.
MctpReply MctpReply::Status(int status, const std::string& reason) {
    MctpReply r;
    r.statusLine = "MCTP/1.0 " + std::to_string(status) + " " + reason;
    r.noBody = true;
    return r;
}

MctpReply MctpReply::RawBytes(Bytes bytes, bool holdOpen) {
    MctpReply r;
    r.action = Action::Raw;
    r.raw = std::move(bytes);
    r.holdOpen = holdOpen;
    return r;
}

MctpReply MctpReply::Silent() {
    MctpReply r;
    r.action = Action::Silence;
    return r;
}

MctpReply MctpReply::CloseAtOnce() {
    MctpReply r;
    r.action = Action::Close;
    return r;
}

// Cuts are computed from the reply as it is now, so call this after the other fields are set;
// bytes added later would go out together in the last write. A reply of 5 bytes gets cuts 1, 2, 3
// and 4, hence five writes.
MctpReply& MctpReply::OneBytePerWrite(unsigned pause) {
    std::size_t n = Serialize().size();
    splitAt.clear();
    for (std::size_t i = 1; i < n; ++i) splitAt.push_back(i);
    pauseMs = pause;
    return *this;
}

Bytes MctpReply::Serialize() const {
    if (action == Action::Raw) return raw;
    if (action != Action::Reply) return Bytes();
    Bytes body;
    if (useRawBody) body = rawBody;
    else if (!noBody) body = MakeHdpBody(segments);
    Bytes out;
    Append(out, statusLine + "\r\n");
    for (const auto& f : headers) Append(out, f.first + ":" + f.second + "\r\n");
    // An explicit text takes precedence over both omitContentLength and the counted size, so a
    // reply can state a length that differs from its body.
    if (!contentLengthText.empty()) Append(out, "Content-Length:" + contentLengthText + "\r\n");
    else if (!omitContentLength) Append(out, "Content-Length:" + std::to_string(body.size()) + "\r\n");
    Append(out, "\r\n");
    out.insert(out.end(), body.begin(), body.end());
    // Trailing bytes are not counted in Content-Length.
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

MctpServer::~MctpServer() { Stop(); }

bool MctpServer::Start(std::uint16_t port) { return Start(PickLoopbackAddress(port), port); }

bool MctpServer::Start(const std::string& address, std::uint16_t port) {
    return server_.Start(address, port, [this](Connection& c) { Serve(c); });
}

void MctpServer::Stop() { server_.Stop(); }

void MctpServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> g(lock_);
    handler_ = std::move(handler);
}

void MctpServer::Enqueue(MctpReply reply) {
    std::lock_guard<std::mutex> g(lock_);
    queue_.push_back(std::move(reply));
}

std::uint32_t MctpServer::AddressNbo() const {
    std::uint32_t a = 0;
    plat::ParseIPv4(Address().c_str(), &a);
    return a;
}

std::vector<MctpRequest> MctpServer::Requests() const {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

std::size_t MctpServer::RequestCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return requests_.size();
}

// Counts recorded requests, so it makes no progress while KeepRequests is off. Returns false on
// timeout, and at once with true if enough are already there.
bool MctpServer::WaitForRequests(std::size_t n, std::uint32_t ms) const {
    std::unique_lock<std::mutex> l(lock_);
    return arrived_.wait_for(l, std::chrono::milliseconds(ms), [&] { return requests_.size() >= n; });
}

void MctpServer::ClearRequests() {
    std::lock_guard<std::mutex> g(lock_);
    requests_.clear();
}

// Queued replies come first, each used once, then the handler, then a plain success. The handler
// is copied and called after the lock is released, so it can call Enqueue or Requests without
// deadlock.
MctpReply MctpServer::NextReply(const MctpRequest& request) {
    Handler handler;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!queue_.empty()) {
            MctpReply r = std::move(queue_.front());
            queue_.erase(queue_.begin());
            return r;
        }
        handler = handler_;
    }
    return handler ? handler(request) : MctpReply::Ok(0);
}

void MctpServer::Serve(Connection& c) {
    // Header text through the blank line; bytes read past it start the body.
    Bytes in;
    std::size_t headerEnd = std::string::npos;
    unsigned char chunk[4096];
    while (headerEnd == std::string::npos) {
        if (in.size() > kMaxHeader) return;
        long n = c.ReadSome(chunk, sizeof chunk, kReadWaitMs);
        if (n <= 0) return;
        in.insert(in.end(), chunk, chunk + n);
        // The whole buffer is searched again after each read, so a blank line split between two
        // reads is still found.
        std::string text(in.begin(), in.end());
        std::size_t blank = text.find("\r\n\r\n");
        if (blank != std::string::npos) headerEnd = blank + 4;
    }
    MctpRequest req;
    req.header.assign(in.begin(), in.begin() + static_cast<long>(headerEnd));
    std::vector<std::string> lines = Lines(std::string(req.header.begin(), req.header.end()));
    if (!lines.empty()) {
        const std::string& start = lines[0];
        std::size_t a = start.find(' ');
        std::size_t b = a == std::string::npos ? std::string::npos : start.find(' ', a + 1);
        req.method = start.substr(0, a);
        // For "GET /x MCTP/1.0", a is 3 and b is 6, so the target is the 2 characters from
        // position 4. Without a second space it runs to the end of the line.
        if (a != std::string::npos) req.target = start.substr(a + 1, b == std::string::npos ? b : b - a - 1);
        if (b != std::string::npos) req.version = start.substr(b + 1);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            Field f;
            if (SplitField(lines[i], &f)) req.headers.push_back(f);
        }
    }
    long length = 0;
    // A missing, malformed or negative length counts as 0: the request then has an empty body.
    if (!ParseLong(req.Header("Content-Length"), &length) || length < 0) length = 0;
    if (length > kMaxBody) return;
    req.body.assign(in.begin() + static_cast<long>(headerEnd), in.end());
    if (req.body.size() > static_cast<std::size_t>(length)) req.body.resize(static_cast<std::size_t>(length));
    // Part of the body may have come with the header. With a length of 10000 and 3000 bytes
    // present, the body grows to 10000 and the remaining 7000 are read in at offset 3000.
    std::size_t have = req.body.size();
    req.body.resize(static_cast<std::size_t>(length));
    if (have < req.body.size() && !c.ReadExact(req.body.data() + have, req.body.size() - have, kReadWaitMs))
        return;
    req.bodyIsHdp = ParseHdpBody(req.body, &req.segments);

    // The reply is chosen before the request is recorded, so a handler calling Requests does not
    // find the current one. Recording comes before Deliver, so a client that has its reply can
    // count on the request being listed, if requests are kept.
    MctpReply reply = NextReply(req);
    std::function<void(const MctpRequest&)> observer;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (keepRequests_) requests_.push_back(req);
        observer = observer_;
    }
    if (observer) observer(req);
    arrived_.notify_all();
    Deliver(c, reply);
}

void MctpServer::Deliver(Connection& c, const MctpReply& reply) {
    if (reply.action == MctpReply::Action::Close) return;
    if (reply.action != MctpReply::Action::Silence) {
        Bytes bytes = reply.Serialize();
        std::size_t from = 0;
        for (std::size_t cut : reply.splitAt) {
            // Cuts must increase and lie inside the reply; others are ignored. With 8 bytes and
            // cuts 4, 4 and 9, bytes 0 to 3 go out first and 4 to 7 after the pause.
            if (cut <= from || cut >= bytes.size()) continue;
            if (!c.WriteAll(bytes.data() + from, cut - from)) return;
            from = cut;
            plat::SleepMs(reply.pauseMs);
        }
        if (from < bytes.size() && !c.WriteAll(bytes.data() + from, bytes.size() - from)) return;
        if (!reply.holdOpen) return;
    }
    // Hold the connection until the peer (or Stop) ends it.
    unsigned char sink[256];
    // A result of 0 keeps waiting; only a negative one ends the loop. Whatever the peer sends
    // meanwhile is discarded.
    while (c.ReadSome(sink, sizeof sink, 200) >= 0) {
    }
}

void MctpServer::SetRequestObserver(std::function<void(const MctpRequest&)> observer) {
    std::lock_guard<std::mutex> g(lock_);
    observer_ = std::move(observer);
}

// Affects later requests only; those already recorded stay until ClearRequests. The observer is
// still called when keeping is off.
void MctpServer::KeepRequests(bool keep) {
    std::lock_guard<std::mutex> g(lock_);
    keepRequests_ = keep;
}

}  // namespace sim
