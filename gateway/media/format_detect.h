// The one place that decides what a recorder's bytes are, by GStreamer's
// type finding: H.264 or H.265 elementary stream, MPEG-PS or MPEG-TS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zugw::media {

struct DetectedFormat {
    std::string name;  // "h264", "h265", "mpeg-ps", "mpeg-ts"
    std::string caps;  // what type finding reported, for the source's caps
};

// Below this many bytes a verdict is premature; beyond kDetectGiveUpBytes a
// stream that is still not recognised is refused.
constexpr size_t kDetectMinBytes = 4096;
constexpr size_t kDetectGiveUpBytes = 512 * 1024;

// A format we serve, or nothing when type finding is not (yet) sure of one.
// complete: these are all the bytes there are (a short file), judge them anyway.
std::optional<DetectedFormat> DetectFormat(const uint8_t* data, size_t length, bool complete = false);

}  // namespace zugw::media
