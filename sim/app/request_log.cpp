/*
 * Writes one JSON line per request to a file or to standard output. Watch installs an observer
 * that captures this log and passes a request to Media or Remote, which build the complete line,
 * hide secrets and give it to Write. Write alone touches the stream while logging and holds the
 * mutex, so Open should come before the servers start to deliver.
 */
#include "sim/app/request_log.h"

#include <chrono>

#include "sim/recorder/secrets.h"

namespace sim {

namespace {

std::string Hex(const unsigned char* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string Now() {
    using namespace std::chrono;
    return std::to_string(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string JsonString(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Standard output is used but not owned, so it stays open here.
RequestLog::~RequestLog() {
    if (owned_ && out_) std::fclose(out_);
}

bool RequestLog::Open(const std::string& path) {
    if (path == "-") {
        out_ = stdout;
        return true;
    }
    out_ = std::fopen(path.c_str(), "a");
    owned_ = out_ != nullptr;
    return owned_;
}

void RequestLog::Watch(RecorderSim& recorder) {
    recorder.SetRequestObserver([this](const Request& r) { Media(r); });
}

void RequestLog::Watch(MctpServer& server) {
    server.SetRequestObserver([this](const MctpRequest& r) { Remote(r); });
}

void RequestLog::Media(const Request& r) {
    // The header says how much of the block is the request; the rest is padding.
    std::size_t length = r.raw.size() >= 20 ? r.BE32(16) : r.raw.size();
    // A length below the 20-byte header or beyond the received data is not believed, and the whole
    // block is logged: 32 in a 512-byte block logs 32 bytes, 0 logs 512.
    if (length < 20 || length > r.raw.size()) length = r.raw.size();
    std::vector<unsigned char> block(r.raw.begin(), r.raw.begin() + static_cast<std::ptrdiff_t>(length));
    // Masks the copy before it is turned into hex; the request being served keeps its bytes.
    MaskRequestSecrets(r.command, block.data(), block.size());
    Write("{\"ms\":" + Now() + ",\"protocol\":\"media\",\"command\":" + std::to_string(r.command) +
          ",\"seq\":" + std::to_string(r.raw.size() >= 12 ? r.LE32(8) : 0) + ",\"msgLength\":" +
          std::to_string(r.raw.size() >= 20 ? r.BE32(16) : 0) + ",\"bytes\":\"" + Hex(block.data(), block.size()) + "\"}");
}

void RequestLog::Remote(const MctpRequest& r) {
    std::string line = "{\"ms\":" + Now() + ",\"protocol\":\"mctp\",\"method\":" + JsonString(r.method) +
                       ",\"target\":" + JsonString(r.target) + ",\"version\":" + JsonString(r.version) +
                       ",\"headers\":[";
    for (std::size_t i = 0; i < r.headers.size(); ++i)
        line += (i ? "," : "") + std::string("[") + JsonString(r.headers[i].first) + "," +
                JsonString(r.headers[i].second) + "]";
    line += "],\"segments\":[";
    const bool secret = RemoteCarriesSecret(r.target);
    for (std::size_t i = 0; i < r.segments.size(); ++i) {
        // Two asterisks per byte match the width of the hex, so a masked 8-byte segment still
        // shows its size as 16 characters.
        const Bytes& d = r.segments[i].data;
        line += (i ? ",\"" : "\"") + (secret ? std::string(2 * d.size(), '*') : Hex(d.data(), d.size())) + "\"";
    }
    Write(line + "],\"bodyIsHdp\":" + (r.bodyIsHdp ? "true" : "false") + "}");
}

void RequestLog::Write(const std::string& line) {
    // The lock covers text, newline and flush together, so lines from different threads cannot
    // mix.
    std::lock_guard<std::mutex> g(lock_);
    if (!out_) return;
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace sim
