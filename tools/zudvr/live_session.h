// Streams channels of an open device for a while, writes what arrives and
// reports bytes and rate per channel.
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
    double seconds = 2.0;
    std::string out;  // empty: the bytes are counted only
    PatternFn pattern = nullptr;
};

// The exit code: 0 when every channel started and none was lost (and every
// byte matched).
int StreamChannels(DeviceHandle device, const LiveRequest& request);

}  // namespace zudvr
