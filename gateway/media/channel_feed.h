// How the media engine reaches one recorder channel: the service opens the
// device and hands the engine a start/stop pair; the engine only sees bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zugw::media {

struct ChannelFeed {
    // Starts the recorder's channel (device open/reopen is the service's business).
    // Returns the library's result (0 = started). onData runs on the library's
    // receive thread, bytes valid during the call only; onLost at most once per
    // successful start, when the stream ended by itself.
    std::function<int32_t(std::function<void(const uint8_t* data, size_t length)> onData,
                          std::function<void()> onLost)> start;
    std::function<void()> stop;   // never called from inside onData
};

}  // namespace zugw::media
