#include "mp4_remux.h"

namespace zugw::media {

bool RemuxToMp4(const std::string&, const std::string&, std::string* error) {
    if (error) *error = "MP4 remux is not in this build yet";
    return false;
}

}  // namespace zugw::media
