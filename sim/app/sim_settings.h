// zudvr-sim's recorder from a settings file:
//
//   # comment
//   address = 127.0.0.9         port = 5000 (one setting per line)
//   config-port = 8000          type = 150      subtype = 2
//   rate = 1048576              (stream bytes per second; 0: as fast as taken)
//   recordings = on             (recorded files on every day)
//   recordings-folder = DIR     (serve the recordings and pictures of DIR instead,
//                                see sim/recordings/recordings_folder.h)
//   fps = 25                    (pictures a second of an H.264 channel file; 0: by
//                                rate; unset: the rate the file declares, else 25)
//   store = FOLDER              log = FILE
//   [user admin]                answer = 9      password-env = ZUDVR_SIM_PASSWORD
//   [channel 0]                 file = clip.264 (served over and over)
//   [channel 3]                 refuse = 0x80000001   drop-after = 100000   silent = on
//
// Passwords never stand in the file: each user's comes from the environment
// variable that password-env names (ZUDVR_SIM_PASSWORD when unset).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/recorder/recorder_sim.h"

namespace sim {

struct SimUser {
    std::string name;
    std::int32_t answer = 9;
    std::string passwordEnv = "ZUDVR_SIM_PASSWORD";
};

struct SimChannel {
    int number = 0;
    StreamScript script;
    std::string file;  // served in a loop when set
};

struct SimSettings {
    std::string address;
    long port = 0;
    long configPort = 8000;
    long type = 150;
    long subType = 2;
    long rate = -1;  // -1: the simulator's default
    bool recordings = true;
    std::string recordingsFolder;  // empty: generated recordings
    long fps = -1;  // -1: the rate the file declares
    std::string store;  // folder of the configuration store; empty: memory only
    std::string log;    // JSON lines of every request; empty: none
    std::vector<SimUser> users;
    std::vector<SimChannel> channels;
};

// A whole decimal or 0x-prefixed number within [min, max]; false otherwise.
bool ParseNumber(const std::string& text, long long min, long long max, long long* out);

// Reads path into settings (on top of what is there).  False with a message
// naming the line when the file cannot be read or a line makes no sense.
bool ReadSettingsFile(const std::string& path, SimSettings* settings, std::string* error);

// Largest file a channel serves (read whole into memory).
constexpr std::size_t kMaxChannelFile = 256u << 20;
// The file's bytes, or null with a message.
std::shared_ptr<const std::vector<unsigned char>> LoadChannelFile(const std::string& path, std::string* error);

}  // namespace sim
