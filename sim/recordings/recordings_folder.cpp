/*
 * Reads a folder of recordings and snapshots whose file names carry the channel and, for
 * recordings, the date and times. ReadRecordingsFolder walks the folder once and sorts each
 * regular file into recordings, pictures or ignored names, using ParseRecordingName and
 * PictureChannel. The result is built aside and handed over only when the whole walk succeeds.
 */
#include "sim/recordings/recordings_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace sim {

namespace {
constexpr int kChannels = 16;

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Leaves out untouched on failure. 24:00:00 is refused, so a recording can end at 23:59:59 at the
// latest.
bool ParseClock(int h, int m, int s, Clock* out) {
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    *out = Clock{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s)};
    return true;
}

// The channel of a picture's name chCC.jpg; -1 for any other name.
int PictureChannel(const std::string& name) {
    const auto digit = [&name](std::size_t i) { return std::isdigit(static_cast<unsigned char>(name[i])) != 0; };
    // The length is tested first because the digit checks index the name directly.
    if (name.size() != 8 || name.compare(0, 2, "ch") != 0 || !EndsWith(name, ".jpg") || !digit(2) || !digit(3))
        return -1;
    const int channel = (name[2] - '0') * 10 + (name[3] - '0');
    return channel < kChannels ? channel : -1;
}
}  // namespace

// Accepts names such as ch03_20260501_100000-102959.264: channel 3, 1 May 2026, 10:00:00 to
// 10:29:59. It sets neither size nor path, which the caller must add.
bool ParseRecordingName(const std::string& name, RecordedFile* out) {
    if (!EndsWith(name, ".264") && !EndsWith(name, ".h264")) return false;
    if (name.size() > 127) return false;  // the search record's name field
    int c, y, mo, d, h1, m1, s1, h2, m2, s2, used = 0;
    const char* extension = EndsWith(name, ".h264") ? ".h264" : ".264";
    // The %n stores where parsing stopped and is not counted among the 10 conversions. What
    // follows must be exactly the extension, so a name with "_copy" before it is refused.
    if (std::sscanf(name.c_str(), "ch%2d_%4d%2d%2d_%2d%2d%2d-%2d%2d%2d%n", &c, &y, &mo, &d, &h1, &m1, &s1, &h2, &m2,
                    &s2, &used) != 10 ||
        name.compare(static_cast<std::size_t>(used), std::string::npos, extension) != 0)
        return false;
    RecordedFile f;
    // An end before the start is refused, so a recording cannot run past midnight. Equal times are
    // accepted.
    if (c < 0 || c >= kChannels || y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 ||
        !ParseClock(h1, m1, s1, &f.start) || !ParseClock(h2, m2, s2, &f.end) || f.end.Seconds() < f.start.Seconds())
        return false;
    f.name = name;
    f.channel = c;
    f.year = y;
    f.month = mo;
    f.day = d;
    *out = f;
    return true;
}

// On failure it sets error and leaves out as it was. One recording or picture that is too large,
// or whose size cannot be read, fails the whole folder.
bool ReadRecordingsFolder(const std::string& path, RecordingsFolder* out, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::u8path(path), ec), end;
    if (ec) {
        *error = "cannot read the recordings folder " + path + ": " + ec.message();
        return false;
    }
    RecordingsFolder folder;
    for (; it != end; it.increment(ec)) {
        if (ec) {
            *error = "cannot read the recordings folder " + path + ": " + ec.message();
            return false;
        }
        // Subfolders are neither entered nor listed as ignored.
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().u8string();
        RecordedFile f;
        if (ParseRecordingName(name, &f)) {
            const std::uintmax_t size = it->file_size(ec);
            // The size must fit the 32-bit field it is stored in below.
            if (ec || size > 0xFFFFFFFFu) {
                *error = it->path().u8string() + (ec ? ": " + ec.message() : std::string(": larger than 4 GiB"));
                return false;
            }
            f.size = static_cast<std::uint32_t>(size);
            f.path = it->path().u8string();
            folder.files.push_back(f);
        } else if (PictureChannel(name) >= 0) {
            const std::uintmax_t size = it->file_size(ec);
            if (ec || size > kMaxPicture) {
                *error = it->path().u8string() +
                         (ec ? ": " + ec.message() : ": larger than a snapshot carries (204,792 bytes)");
                return false;
            }
            folder.pictures[PictureChannel(name)] = it->path().u8string();
        } else {
            folder.ignored.push_back(name);
        }
    }
    // Directory order is unspecified, so sorting makes the result repeatable. The name decides
    // between files of one channel that start in the same second.
    std::sort(folder.files.begin(), folder.files.end(), [](const RecordedFile& a, const RecordedFile& b) {
        return std::make_tuple(a.channel, a.year, a.month, a.day, a.start.Seconds(), a.name) <
               std::make_tuple(b.channel, b.year, b.month, b.day, b.start.Seconds(), b.name);
    });
    std::sort(folder.ignored.begin(), folder.ignored.end());
    *out = std::move(folder);
    return true;
}

}  // namespace sim
