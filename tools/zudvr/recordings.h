// A day's recorded files as a search lists them: the name and the four words
// a download names the file with.  The words are the recorder's; zudvr-sim
// lays them out as kind, channel, start second of the day and size in bytes,
// which is how zudvr names them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "day_time.h"

namespace zudvr {

struct Recording {
    std::string name;
    std::uint32_t words[4] = {};  // as the record carries them, in network byte order on the wire

    std::uint32_t Kind() const { return words[0]; }
    std::uint32_t Channel() const { return words[1]; }
    std::uint32_t StartSecond() const { return words[2]; }
    std::uint32_t Size() const { return words[3]; }
};

// "regular", "motion", "alarm", "manual", or the number.
std::string KindName(std::uint32_t kind);
// HH:MM:SS of a second of the day.
std::string SecondOfDay(std::uint32_t second);

// The files of day between from and to; channel -1: every channel.  The
// library's result code (0 with found filled).
ZuResult SearchDay(DeviceHandle device, const Day& day, const ClockTime& from, const ClockTime& to, int channel,
                   std::vector<Recording>* found);

}  // namespace zudvr
