// Streams channels of an open device, writes what arrives, shows progress
// on a terminal and reports bytes and rate per channel at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ZuDvrNet.h"

namespace zudvr {

// What a byte of a channel's stream should be; null checks nothing.
using PatternFn = unsigned char (*)(int channel, std::uint64_t index);

struct LiveRequest {
    std::vector<int> channels;
    double seconds = 0;       // 0: until Ctrl-C, or until every stream is lost
    std::string out;          // empty: bytes counted only; "-": the one channel on standard output
    PatternFn pattern = nullptr;
    bool statusLine = false;  // bytes and rates redrawn on standard error
};

// Where channel goes for --out NAME: NAME.chN, for one channel as for many.
std::string LiveFileName(const std::string& out, int channel);

// The exit code: 0 when every channel started, none was lost (and every
// byte matched the pattern).  Ctrl-C ends the streams early, not in failure.
int StreamChannels(DeviceHandle device, const LiveRequest& request);

}  // namespace zudvr
