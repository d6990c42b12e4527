/*
 * Gives names to positions in captured requests and decides where a live request departs from
 * them. For binary connections, AddTurn cuts the client bytes into request blocks and raw runs;
 * FieldAt and Ignored then look an offset up in those pieces, and the caller does the byte
 * comparison itself. For MCTP, MctpMessageLength finds where a message ends in a stream, and
 * CompareMctp splits both messages into tokens and compares them pair by pair. IgnoredFields,
 * filled by ParseIgnoredFields, steers both ways of comparing.
 */
#include "sim/replay/replay_request_check.h"

#include <algorithm>
#include <cstring>

#include "sim/recorder/secrets.h"

namespace sim {

namespace {

struct FieldSpec {
    // The offset counts from the start of the block, so the first body field stands at 20, right
    // behind the header.
    std::uint16_t offset, width;
    const char* name;
};
struct CommandLayout {
    std::uint32_t code;
    const char* name;
    std::vector<FieldSpec> fields;  // body fields, offsets from the block's start
};

// The table does more than name fields: IsHeader accepts only the codes listed here. A block with
// an unlisted code is laid out as raw data, and then its seq is compared like any other byte. The
// table is built once, on first use.
const std::vector<CommandLayout>& Layouts() {
    static const std::vector<CommandLayout> table = {
        {3, "live stream start",
         {{20, 4, "word 1"}, {24, 4, "word 16"}, {28, 4, "channel mask"}, {32, 4, "stream word 1"},
          {36, 4, "stream word 2"}, {40, 32, "text 1"}, {72, 32, "text 2"}}},
        {7, "file download",
         {{20, 4, "word 1"}, {24, 4, "record word 0"}, {28, 4, "word1"}, {32, 4, "word2"}, {36, 4, "word3"},
          {40, 4, "word4"}, {44, 128, "file name"}}},
        {8, "firmware upgrade", {{20, 128, "device file name"}, {148, 4, "file size"}}},
        {9, "record file search",
         {{20, 4, "selector B"}, {24, 4, "selector A"}, {28, 6, "start time"}, {34, 3, "end time"}}},
        {10, "identification", {{20, 4, "word 1"}, {24, 4, "word 0"}}},
        {14, "configuration read", {}},
        {15, "configuration write", {{20, 20, "zero words"}, {40, 4, "size"}}},
        {17, "video file calendar", {{20, 1, "year"}, {21, 1, "month"}}},
        {18, "shut down", {{20, 4, "mode word"}, {24, 4, "zero word"}}},
        {20, "disk format", {{20, 4, "word 1"}, {24, 4, "format argument"}}},
        {24, "pan/tilt/zoom", {{20, 4, "channel mask"}, {24, 4, "first word"}, {28, 4, "second word"}}},
        {25, "password check", {{20, 32, "user name"}, {52, 32, "password"}}},
        {26, "stream sound", {{20, 4, "stream identifier 1"}, {24, 4, "stream identifier 2"}, {28, 4, "sound flag"}}},
        {27, "talk, receive direction", {{20, 4, "talk word 0"}, {24, 4, "start flag"}, {28, 16, "talk words 2-5"}}},
        {28, "talk, send direction", {{20, 4, "talk word 0"}, {24, 4, "start flag"}, {28, 16, "talk words 2-5"}}},
        {29, "channel colour", {{20, 32, "colour block"}}},
        {30, "set date and time", {{20, 16, "date-time block"}}},
        {31, "write access rights", {{20, 96, "access block"}}},
        {32, "read access rights", {{20, 480, "access block"}}},
        {33, "record data by time",
         {{20, 4, "word 3"}, {24, 4, "channel mask"}, {28, 6, "start time"}, {34, 3, "end time"}}},
        {34, "snapshot", {{20, 4, "word 1"}, {24, 4, "channel"}, {28, 16, "time"}, {44, 4, "body length"}}},
        {35, "picture stream", {{20, 4, "mode word"}, {24, 4, "channel"}, {28, 16, "time"}, {44, 4, "body length"}}},
        {158, "read date and time", {{20, 16, "date-time block"}}},
    };
    return table;
}

const CommandLayout* FindLayout(std::uint32_t code) {
    for (const CommandLayout& l : Layouts())
        if (l.code == code) return &l;
    return nullptr;
}

std::uint32_t BE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Raw data can begin with any bytes, so three things must agree: 20 bytes present, the big-endian
// word 1 in front, and a command code that the table knows.
bool IsHeader(const unsigned char* p, std::size_t n) {
    return n >= 20 && BE32(p) == 1 && BE32(p + 4) <= 0xFF && FindLayout(BE32(p + 4)) != nullptr;
}

// These limits let MctpMessageLength give up on a stream that never shows a blank line or that
// announces a huge body, rather than ask for more bytes without end.
constexpr std::size_t kMctpHeaderLimit = 65536;
constexpr long kMctpBodyLimit = 16L << 20;

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// A message's pieces: start line, each header line, the blank line, the body.
struct Token {
    std::string field;
    std::size_t start = 0, length = 0;
    bool ignorable = false;
    std::size_t valueStart = 0;  // where an ignorable header's value begins
};

// Splits a message so that the tokens cover it without gaps, each line keeping its CR LF. Starts
// are offsets into the message, which lets a difference inside a token be reported as a message
// offset.
std::vector<Token> Tokens(const std::vector<unsigned char>& m, const IgnoredFields& ignore) {
    std::vector<Token> out;
    const std::string text(m.begin(), m.end());
    const std::size_t headerEnd = text.find("\r\n\r\n");
    std::size_t at = 0;
    bool first = true;
    // The last header line ends at headerEnd + 2, just where the blank line starts, so the loop
    // stops there. With the first CR LF CR LF at 40, the blank line is bytes 42 and 43 and a body
    // starts at 44.
    while (headerEnd != std::string::npos && at < headerEnd + 2) {
        const std::size_t eol = text.find("\r\n", at);
        Token t;
        t.start = at;
        t.length = eol + 2 - at;
        const std::string line = text.substr(at, eol - at);
        if (first) {
            t.field = "start line";
        } else {
            const std::size_t colon = line.find(':');
            const std::string name = Trim(line.substr(0, colon));
            t.field = "header " + name;
            // The name is matched with its exact case. The value start is kept relative to the
            // line, just behind the colon, so the header name itself is still compared.
            if (name == "CSeq" && ignore.cseq && colon != std::string::npos) {
                t.ignorable = true;
                t.valueStart = colon + 1;
            }
        }
        out.push_back(t);
        first = false;
        at = eol + 2;
    }
    if (headerEnd == std::string::npos) return out;
    out.push_back(Token{"blank line", headerEnd + 2, 2});
    if (m.size() > headerEnd + 4) out.push_back(Token{"body", headerEnd + 4, m.size() - headerEnd - 4});
    return out;
}

}  // namespace

bool ParseIgnoredFields(const std::string& text, IgnoredFields* out, std::string* error) {
    *out = IgnoredFields{};
    std::size_t at = 0;
    // The test is <= so that an empty text still makes one round, with an empty name that is
    // accepted. After the last name, at becomes size + 1 and the loop ends.
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        // Spaces around a name are dropped, so "seq, time" works. An unknown name fails the call,
        // though flags set by earlier names stay set in the output.
        const std::string name = Trim(text.substr(at, comma - at));
        if (name == "seq") {
            out->seq = true;
        } else if (name == "CSeq") {
            out->cseq = true;
        } else if (name == "time") {
            out->time = true;
        } else if (!name.empty() && name != "none") {
            *error = "unknown field " + name + " (known: seq, CSeq, time)";
            return false;
        }
        at = comma + 1;
    }
    return true;
}

// Only the first line within the first 512 bytes counts, so the protocol name inside a later body
// does not turn a binary connection into MCTP. Without a line end, all of those bytes are
// searched.
bool LooksLikeMctp(const std::vector<unsigned char>& b) {
    const std::string head(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b.size(), 512)));
    const std::size_t eol = head.find("\r\n");
    const std::string line = head.substr(0, eol);
    return line.find("MCTP/1.0") != std::string::npos;
}

// Reads bytes 4 to 7 of the header, so the caller must hold at least 8 bytes.
std::size_t RequestBlockSize(const unsigned char* header) { return BE32(header + 4) == 32 ? 1024 : 500; }

// Cuts one turn into pieces and appends them at connection-wide offsets, with end_ counting the
// bytes of earlier turns. A turn of 1000 bytes with headers at 0 and 500 gives two requests; if no
// header stands at 500, the second half is one raw piece. Turns must be added in stream order.
void BinaryLayout::AddTurn(const unsigned char* data, std::size_t n) {
    std::size_t at = 0;
    while (at < n) {
        Piece p;
        p.start = end_ + at;
        if (IsHeader(data + at, n - at)) {
            p.code = BE32(data + at + 4);
            // The last block of a turn may be cut short, so its piece covers only the bytes that
            // are there.
            p.length = std::min(RequestBlockSize(data + at), n - at);
            p.request = ++requests_;
            // The mask is looked for in the captured bytes when the layout is built, so Ignored
            // can answer later without having the data.
            p.passwordMasked = p.code == kCmdPasswordCheck && PasswordMasked(data + at, p.length);
        } else {
            p.length = n - at;  // raw data runs to the next answer
        }
        pieces_.push_back(p);
        at += p.length;
    }
    end_ += n;
}

// The pieces follow each other without gaps, so null means that the offset lies behind the last
// added turn.
const BinaryLayout::Piece* BinaryLayout::Find(std::size_t offset) const {
    for (const Piece& p : pieces_)
        if (offset >= p.start && offset < p.start + p.length) return &p;
    return nullptr;
}

std::string BinaryLayout::FieldAt(std::size_t offset) const {
    const Piece* p = Find(offset);
    if (!p) return "past the captured bytes";
    const std::size_t in = offset - p->start;
    if (p->request == 0) return "raw data, byte " + std::to_string(in);
    const CommandLayout* l = FindLayout(p->code);
    std::string where = "request " + std::to_string(p->request) + " (" + (l ? l->name : "?") + "), ";
    static const char* const header[] = {"magic", "command", "seq", "reserved", "msgLength"};
    // The header is five words of 4 bytes: offset 10 gives 10 / 4 = 2, which is seq.
    if (in < 20) return where + "header " + header[in / 4];
    if (l)
        for (const FieldSpec& f : l->fields)
            if (in >= f.offset && in < std::size_t(f.offset) + f.width) return where + f.name;
    // Reached for bytes that no field of the table covers, such as the rest of a 500-byte block.
    return where + "byte " + std::to_string(in) + " behind the body";
}

// Says whether a byte may differ. Raw data and offsets past the capture are never excused, because
// no field is known there.
bool BinaryLayout::Ignored(std::size_t offset, const IgnoredFields& ignore) const {
    const Piece* p = Find(offset);
    if (!p || p->request == 0) return false;
    const std::size_t in = offset - p->start;
    if (ignore.seq && in >= 8 && in < 12) return true;
    // A masked password is excused whatever the options say, since the capture no longer holds the
    // real bytes to compare with.
    if (p->passwordMasked && in >= kPasswordOffset && in < kPasswordOffset + kPasswordWidth) return true;
    // Bytes 28 to 43 are the field that the table calls time for commands 34 and 35; both places
    // must change together.
    return ignore.time && (p->code == 34 || p->code == 35) && in >= 28 && in < 44;
}

// Works on a growing buffer: the caller appends bytes and asks again while the result is 0. With a
// header of 100 bytes and Content-Length 20, 110 bytes give 0, and 130 bytes give 120, the rest
// belonging to the next message.
long MctpMessageLength(const unsigned char* data, std::size_t n) {
    const std::size_t window = std::min(n, kMctpHeaderLimit);
    const std::string head(reinterpret_cast<const char*>(data), window);
    const std::size_t blank = head.find("\r\n\r\n");
    if (blank == std::string::npos) return n >= kMctpHeaderLimit ? -1 : 0;
    const std::size_t headerLen = blank + 4;
    long body = 0;
    const std::size_t cl = head.find("Content-Length");
    // A match behind the blank line belongs to the body and is passed over; without the header the
    // body length is 0.
    if (cl != std::string::npos && cl < headerLen) {
        std::size_t at = head.find(':', cl);
        if (at != std::string::npos && at < headerLen) {
            ++at;
            while (at < headerLen && head[at] == ' ') ++at;
            bool negative = false;
            if (at < headerLen && (head[at] == '-' || head[at] == '+')) negative = head[at++] == '-';
            while (at < headerLen && head[at] >= '0' && head[at] <= '9') {
                body = body * 10 + (head[at++] - '0');
                // Tested after each digit, so body stays small enough that the next multiplication
                // by 10 fits even a 32-bit long.
                if (body > kMctpBodyLimit) return -1;
            }
            // A negative length counts as no body, so the message ends at its blank line.
            if (negative) body = 0;
        }
    }
    const std::size_t total = headerLen + static_cast<std::size_t>(body);
    return n >= total ? static_cast<long>(total) : 0;
}

// Compares token by token in order, so headers must come in the captured order. The first
// difference ends the comparison, and its offset counts in the live message.
MessageDifference CompareMctp(const std::vector<unsigned char>& captured, const std::vector<unsigned char>& live,
                              const IgnoredFields& ignore) {
    const std::vector<Token> a = Tokens(captured, ignore), b = Tokens(live, ignore);
    MessageDifference d;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= b.size()) {
            d.differs = true;
            d.offset = live.size();
            d.field = a[i].field + " (missing)";
            return d;
        }
        if (i >= a.size()) {
            d.differs = true;
            d.offset = b[i].start;
            d.field = b[i].field + " (not captured)";
            return d;
        }
        const Token& x = a[i];
        const Token& y = b[i];
        // A body the capture masked stands for any body of its length.
        if (x.field == "body" && y.field == "body" && x.length == y.length && AllMasked(&captured[x.start], x.length))
            continue;
        std::size_t nx = x.length, ny = y.length;
        // For an ignored CSeq only the part up to the colon is compared. "CSeq: 9" and "CSeq: 10"
        // therefore match despite their different lengths, and later tokens stay aligned because
        // each side uses its own start.
        if (x.ignorable && y.ignorable && x.field == y.field) nx = x.valueStart, ny = y.valueStart;
        const std::size_t n = std::min(nx, ny);
        for (std::size_t k = 0; k < n; ++k) {
            if (captured[x.start + k] != live[y.start + k]) {
                d.differs = true;
                d.offset = y.start + k;
                d.field = x.field;
                return d;
            }
        }
        // One token is the beginning of the other. A captured body of 10 bytes against a live one
        // of 12 is reported at byte 10 of the live body.
        if (nx != ny) {
            d.differs = true;
            d.offset = y.start + n;
            d.field = x.field;
            return d;
        }
    }
    return d;
}

}  // namespace sim
