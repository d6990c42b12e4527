/*
 * Turns a command line into an Options struct and prints the usage text. ParseArgs takes argv[1]
 * as the command and reads the rest as pairs of flag and value, with whole numbers going through
 * ToInt; the first problem ends it with false and a message. Fields filled before that point keep
 * their new values, so Options is complete only after true. Whether the command exists or has the
 * options it needs is not checked here.
 */
#include "args.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zudvr {

namespace {
bool ToInt(const std::string& text, long lo, long hi, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // A number too large for long comes back clamped to its limit and fails the range test. *end
    // catches trailing text: "80x" stops at the x and is refused. out is written only on success.
    if (text.empty() || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}
}  // namespace

void PrintUsage() {
    std::printf(
        "usage: zudvr COMMAND [options]\n"
        "  version                         library and remote-configuration interface versions\n"
        "  open --host H --port P --user U\n"
        "                                  opens a recorder: device type, sub-type, password answer\n"
        "  live --host H --port P --user U --channel N [--channel M ...] --seconds S --out FILE\n"
        "                                  streams channels live into FILE (FILE.chN for several)\n"
        "  demo                            the same against an embedded recorder simulator\n"
        "  config list|get|set ...         reads and writes the recorder's settings (zudvr config for more)\n"
        "The password comes from --password, else from the environment variable\n"
        "ZUDVR_PASSWORD, else from a prompt on the terminal.\n");
}

bool ParseArgs(int argc, char** argv, Options* o, std::string* error) {
    if (argc < 2) {
        *error = "no command";
        return false;
    }
    o->command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            *error = "missing value after " + flag;
            return false;
        }
        // Taking the value advances i a second time, so the loop's own ++i lands on the next flag.
        const std::string value = argv[++i];
        if (flag == "--host") {
            o->host = value;
        } else if (flag == "--port") {
            // The comma expression stores the message and then yields false as the return value.
            if (!ToInt(value, 1, 65535, &o->port)) return *error = "bad port " + value, false;
        } else if (flag == "--user") {
            o->user = value;
        } else if (flag == "--password") {
            o->password = value;
            o->passwordGiven = true;
        } else if (flag == "--channel") {
            int ch = 0;
            if (!ToInt(value, 0, 16, &ch)) return *error = "channels are 0 to 16, not " + value, false;
            // A second registration would take the first one's data.
            if (std::find(o->channels.begin(), o->channels.end(), ch) != o->channels.end())
                return *error = "channel " + value + " given twice", false;
            o->channels.push_back(ch);
        } else if (flag == "--seconds") {
            char* end = nullptr;
            o->seconds = std::strtod(value.c_str(), &end);
            // An empty value converts to 0 and is refused by the lower bound.
            if (*end || o->seconds <= 0 || o->seconds > 86400) return *error = "bad seconds " + value, false;
        } else if (flag == "--out") {
            o->out = value;
        } else {
            *error = "unknown option " + flag;
            return false;
        }
    }
    return true;
}

}  // namespace zudvr
