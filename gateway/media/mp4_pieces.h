// The MP4 muxer's output cut into what a browser's media source takes whole:
// the init segment (up to its moov) and each fragment (up to its mdat).
// Bytes only, no GStreamer, so it can be tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace zugw::media {

class Mp4Pieces {
public:
    // Takes the next bytes as they come, cut anywhere; false once they are
    // no longer boxes (the muxer's output is beyond repair: nothing more
    // comes out).
    bool Append(const uint8_t* data, size_t length);
    // The next whole piece, oldest first; false when none is complete.
    bool Next(std::string* piece);
    bool Empty() const { return ready_.empty(); }
    bool Broken() const { return broken_; }

private:
    std::string pending_;            // bytes not yet a whole box
    std::string building_;           // boxes of the piece being assembled
    std::deque<std::string> ready_;  // init segment, then fragments
    bool broken_ = false;
};

}  // namespace zugw::media
