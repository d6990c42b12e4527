// A folder of real recordings and pictures that zudvr-sim serves instead of
// its generated files (--recordings DIR).  The names say everything:
//
//   chCC_YYYYMMDD_HHMMSS-HHMMSS.264   channel CC (00..15) recorded on that day
//                                     from the first time to the second
//                                     (H.264 elementary stream; .h264 too)
//   chCC.jpg                          the snapshot of channel CC, at most
//                                     kMaxPicture bytes (the largest answer a
//                                     client takes)
//
// Search, download, record data and the video calendar answer from these
// files; a file's name in a search is its name in the folder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/recordings/record_catalogue.h"

namespace sim {

constexpr std::uintmax_t kMaxPicture = 204792;

struct RecordingsFolder {
    std::vector<RecordedFile> files;      // by channel, day and start time
    std::map<int, std::string> pictures;  // channel -> path of its JPEG
    std::vector<std::string> ignored;     // names that follow neither form
};

// Parses a recording's file name; false when it does not follow the form
// (or names an impossible time, or ends before it starts).
bool ParseRecordingName(const std::string& name, RecordedFile* out);

// Reads the folder (not its sub-folders).  False with the reason and the
// path when it cannot be read, a recording is larger than 4 GiB or a
// picture larger than kMaxPicture.
bool ReadRecordingsFolder(const std::string& path, RecordingsFolder* out, std::string* error);

}  // namespace sim
