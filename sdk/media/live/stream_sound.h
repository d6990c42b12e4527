// Switching the recorder's sound of a running live stream (command 26).
#pragma once
#include <cstdint>

namespace zu {

class DeviceBase;
class LiveStreams;

class StreamSound {
public:
    StreamSound(const DeviceBase& device, const LiveStreams& live) : device_(device), live_(live) {}
    std::int32_t Switch(std::int32_t channel, bool on);

private:
    const DeviceBase& device_;
    const LiveStreams& live_;
};

}  // namespace zu
