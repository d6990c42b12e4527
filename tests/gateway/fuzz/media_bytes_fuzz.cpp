// What a recorder's bytes reach in the gateway's media engine outside a
// GStreamer pipeline, each on bytes alone: the format verdict on the first
// bytes of a stream, the viewers' key-frame gate, and the cutting of the MP4
// muxer's output into the pieces a browser takes.  The first byte picks the
// reader (and, for the verdict, whether the bytes are all there are).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format_detect.h"
#include "gst_util.h"
#include "key_frame_gate.h"
#include "mp4_pieces.h"

namespace {

using namespace zugw::media;

void Require(bool condition) {
    if (!condition) std::abort();
}

void Detect(const uint8_t* data, size_t size, bool complete) {
    const auto format = DetectFormat(data, size, complete);
    if (!complete && size < kDetectMinBytes) Require(!format);
    if (!format) return;
    static const char* const kServed[][2] = {
        {"h264", "video/x-h264"}, {"h265", "video/x-h265"}, {"mpeg-ps", "video/mpeg"}, {"mpeg-ts", "video/mpegts"}};
    const char* mediaType = nullptr;
    for (const auto& served : kServed)
        if (format->name == served[0]) mediaType = served[1];
    Require(mediaType != nullptr);
    // The ingest builds its source's caps from this text.
    CapsPtr caps(gst_caps_from_string(format->caps.c_str()));
    Require(caps && gst_caps_get_size(caps.get()) > 0);
    Require(gst_structure_has_name(gst_caps_get_structure(caps.get(), 0), mediaType));
    // One verdict for the same bytes.
    const auto again = DetectFormat(data, size, complete);
    Require(again && again->name == format->name && again->caps == format->caps);
}

// Offers of 5 bytes each: flags (bit 0 key frame, bit 1 a restart before
// it), the bytes queued and the unit's size; the bound in the first two.
void Gate(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const size_t limit = (size_t(data[0]) << 8 | data[1]) * 64;
    KeyFrameGate gate(limit);
    bool waiting = true;  // a new viewer starts at a key frame
    uint64_t drops = 0, episodes = 0;
    for (size_t at = 2; at + 5 <= size; at += 5) {
        const bool key = data[at] & 1;
        if (data[at] & 2) {
            gate.Resync();
            waiting = true;
        }
        const size_t queued = (size_t(data[at + 1]) << 8 | data[at + 2]) * 64;
        const size_t unit = (size_t(data[at + 3]) << 8 | data[at + 4]) * 16;
        const bool fits = queued == 0 || queued + unit <= limit;
        switch (gate.Offer(key, queued, unit)) {
        case KeyFrameGate::Verdict::Pass:
            Require(fits);                 // never beyond the bound (an empty queue takes anything)
            Require(key || !waiting);      // never a picture without its key frame
            waiting = false;
            break;
        case KeyFrameGate::Verdict::StartDrop:
            Require(!waiting && !fits);    // only a viewer in step falls behind
            waiting = true;
            ++episodes;
            break;
        case KeyFrameGate::Verdict::Drop:
            Require(waiting);
            break;
        }
        Require(gate.Drops() >= drops && gate.Drops() <= drops + 1);
        drops = gate.Drops();
        Require(gate.Episodes() == episodes && drops >= episodes);
    }
}

// The boxes of one piece, whole, the last its moov or mdat.
void RequireWholeBoxes(const std::string& piece) {
    size_t at = 0;
    std::string last;
    while (at < piece.size()) {
        Require(piece.size() - at >= 8);
        uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<uint8_t>(piece[at + i]);
        if (size == 1) {
            Require(piece.size() - at >= 16);
            size = 0;
            for (int i = 8; i < 16; ++i) size = size << 8 | static_cast<uint8_t>(piece[at + i]);
        }
        Require(size >= 8 && size <= piece.size() - at);
        last = piece.substr(at + 4, 4);
        at += size;
    }
    Require(last == "moov" || last == "mdat");
}

// The same bytes whole and cut where the input says (its first byte: how
// many cuts, then one byte each) give the same pieces and the same end.
void Pieces(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const size_t cuts = data[0] % 16;
    if (size < 1 + cuts) return;
    const uint8_t* bytes = data + 1 + cuts;
    const size_t length = size - 1 - cuts;
    auto collect = [](Mp4Pieces& pieces) {
        std::vector<std::string> out;
        std::string piece;
        while (pieces.Next(&piece)) out.push_back(piece);
        return out;
    };
    Mp4Pieces whole, cut;
    const bool wholeOk = whole.Append(bytes, length);
    size_t at = 0;
    bool cutOk = true;
    for (size_t i = 0; i < cuts; ++i) {
        const size_t to = std::min(length, at + data[1 + i]);
        cutOk = cut.Append(bytes + at, to - at) && cutOk;
        at = to;
    }
    cutOk = cut.Append(bytes + at, length - at) && cutOk;
    Require(wholeOk == cutOk && whole.Broken() == cut.Broken());
    const auto a = collect(whole), b = collect(cut);
    Require(a == b);
    // The pieces are the input's own bytes, in order, from its start.
    size_t offset = 0;
    for (const auto& piece : a) {
        RequireWholeBoxes(piece);
        Require(offset + piece.size() <= length && std::memcmp(bytes + offset, piece.data(), piece.size()) == 0);
        offset += piece.size();
    }
}

}  // namespace

// GLib keeps what its one-time setup allocates for the whole process, and
// its frames (without frame pointers) end the stack at its allocator: only
// our own allocations are looked at.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureGst();  // once, not inside a run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    switch (pick % 3) {
    case 0:
        Detect(data + 1, size - 1, pick & 0x80);
        break;
    case 1:
        Gate(data + 1, size - 1);
        break;
    default:
        Pieces(data + 1, size - 1);
        break;
    }
    return 0;
}
