/*
 * Reads the simulator's settings file line by line into SimSettings and loads the files that
 * channels serve. A section line adds a user or channel and makes it the target of the settings
 * below it; until the first section, settings go to the recorder itself. Values pass through
 * ParseNumber or Flag where they are numbers or switches, and the first bad line ends the reading
 * with its number in the message.
 */
#include "sim/app/sim_settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace sim {

namespace {

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The comma expression stores the value and then yields true. Words are matched exactly, so "On"
// is refused, and out stays untouched on failure.
bool Flag(const std::string& v, bool* out) {
    if (v == "on" || v == "yes" || v == "true" || v == "1") return *out = true, true;
    if (v == "off" || v == "no" || v == "false" || v == "0") return *out = false, true;
    return false;
}

}  // namespace

bool ParseNumber(const std::string& text, long long min, long long max, long long* out) {
    // strtoll would skip leading blanks and take a sign; a setting has neither.
    const std::size_t digit = text[0] == '-' ? 1 : 0;
    // Requiring a digit here also turns away empty text and a lone minus.
    if (text.size() <= digit || text[digit] < '0' || text[digit] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // errno catches values too large for long long, and the end pointer catches trailing text such
    // as "12x". out is written only after these checks.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

// What was read before a bad line stays in s, so a failed read leaves the settings partly changed.
bool ReadSettingsFile(const std::string& path, SimSettings* s, std::string* error) {
    std::ifstream in(path);
    if (!in) return *error = "cannot read " + path, false;
    std::string line, section;
    SimUser* user = nullptr;
    SimChannel* channel = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& why) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        // The cut at # applies inside values as well, so no name or path in the file can contain
        // one.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section ends with ]");
            const std::string head = Trim(line.substr(1, line.size() - 2));
            const std::size_t space = head.find(' ');
            // The name is everything after the first space: [user front desk] gives "front desk".
            const std::string kind = head.substr(0, space), name = space == std::string::npos ? "" : Trim(head.substr(space));
            // Both targets are cleared before a new one is chosen, so at most one is set. The
            // pointers lead into vectors that may move when they grow, hence they are taken afresh
            // after emplace_back. No line leads back to the recorder's own settings once a section
            // has begun.
            user = nullptr;
            channel = nullptr;
            long long n = 0;
            if (kind == "user" && !name.empty()) {
                // A repeated section adds another entry and does not merge with the earlier one.
                s->users.emplace_back();
                s->users.back().name = name;
                user = &s->users.back();
            } else if (kind == "channel" && ParseNumber(name, 0, 31, &n)) {
                s->channels.emplace_back();
                s->channels.back().number = static_cast<int>(n);
                channel = &s->channels.back();
            } else {
                return fail("unknown section [" + head + "]: [user NAME] or [channel 0..31]");
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("a setting is NAME = VALUE");
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        long long n = 0;
        bool on = false;
        if (user) {
            // A known key with a bad value fails its condition and falls through to the last
            // branch, which is why that message says "unknown or bad".
            if (key == "answer" && ParseNumber(value, INT32_MIN, INT32_MAX, &n)) user->answer = static_cast<std::int32_t>(n);
            else if (key == "password-env" && !value.empty()) user->passwordEnv = value;
            else if (key == "password") return fail("passwords are not kept in the file: name a variable with password-env");
            else return fail("unknown or bad user setting " + key);
        } else if (channel) {
            // refuse accepts a code in signed or unsigned form: 0x80000001 and -2147483647 end up
            // as the same 32 bits.
            if (key == "file" && !value.empty()) channel->file = value;
            else if (key == "refuse" && ParseNumber(value, INT32_MIN, UINT32_MAX, &n))
                channel->script.refuseWith = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
            else if (key == "drop-after" && ParseNumber(value, 0, INT64_MAX, &n))
                channel->script.dropAfter = static_cast<std::uint64_t>(n);
            else if (key == "silent" && Flag(value, &on)) channel->script.silent = on;
            else return fail("unknown or bad channel setting " + key);
        } else if (key == "address") {
            s->address = value;
        } else if (key == "port" && ParseNumber(value, 0, 65535, &n)) {
            s->port = static_cast<long>(n);
        } else if (key == "config-port" && ParseNumber(value, 0, 65535, &n)) {
            s->configPort = static_cast<long>(n);
        } else if (key == "type" && ParseNumber(value, 0, 255, &n)) {
            s->type = static_cast<long>(n);
        } else if (key == "subtype" && ParseNumber(value, 0, 255, &n)) {
            s->subType = static_cast<long>(n);
        } else if (key == "rate" && ParseNumber(value, 0, UINT32_MAX, &n)) {
            s->rate = static_cast<long>(n);
        } else if (key == "recordings" && Flag(value, &on)) {
            s->recordings = on;
        } else if (key == "recordings-folder" && !value.empty()) {
            s->recordingsFolder = value;
        } else if (key == "fps" && ParseNumber(value, 0, 240, &n)) {
            s->fps = static_cast<long>(n);
        } else if (key == "store" && !value.empty()) {
            s->store = value;
        } else if (key == "log" && !value.empty()) {
            s->log = value;
        } else {
            return fail("unknown or bad setting " + key);
        }
    }
    return true;
}

std::shared_ptr<const std::vector<unsigned char>> LoadChannelFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return *error = "cannot read " + path, nullptr;
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    char chunk[65536];
    // The last read usually comes up short and reports failure, yet gcount still holds its bytes.
    // A 70000-byte file gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes->insert(bytes->end(), chunk, chunk + in.gcount());
        // Checked per chunk, so an oversized file is given up at most one chunk past the limit; a
        // file of exactly the limit passes.
        if (bytes->size() > kMaxChannelFile) return *error = path + " is larger than a channel serves", nullptr;
    }
    if (bytes->empty()) return *error = path + " is empty", nullptr;
    return bytes;
}

}  // namespace sim
