// Recordings as MP4 files for players and browsers.
#pragma once

#include <string>

namespace zugw::media {

// The recorder's bytes of a recording (H.264/H.265 elementary stream, MPEG-PS or
// MPEG-TS, detected) to a playable MP4 file with its index first; no transcoding.
bool RemuxToMp4(const std::string& inputPath, const std::string& outputPath, std::string* error);

}  // namespace zugw::media
