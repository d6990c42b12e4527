// Record data by time: per channel (0 to 15), the recorded stream of a time
// span handed to the channel's callback by the slot's thread until the
// announced amount has arrived; then one final call (status 0), or status
// 5 after five reads in a row brought nothing.  A stopped stream gets no
// final call.  The callback is cleared when a stream ends: it is registered
// again before every request.
#pragma once
#include <cstdint>
#include <memory>

#include "ZuDvrNet.h"
#include "sdk/media/recordings/channel_stream.h"

namespace zu {

class DeviceBase;

class RecordStreams {
public:
    explicit RecordStreams(DeviceBase& device);
    ~RecordStreams();  // stops every channel: the device may go after it
    RecordStreams(const RecordStreams&) = delete;
    RecordStreams& operator=(const RecordStreams&) = delete;

    // Channels are checked by the exports.
    std::int32_t SetCallback(std::int32_t channel, RecordDataCallback callback, ZuUserWord user);
    std::int32_t Request(std::int32_t channel, const ZuSystemTime& start, const ZuSystemTime& end);
    std::int32_t Stop(std::int32_t channel);

private:
    class Slot;
    std::unique_ptr<Slot> slots_[RECORD_CHANNEL_SLOTS];
};

}  // namespace zu
