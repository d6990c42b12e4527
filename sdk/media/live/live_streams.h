// Live audio and video of a device: the channel slots with their stream
// connections and callback pairs, and what each start left for stream sound.
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"
#include "platform/sync.h"
#include "sdk/device/deferred_reap.h"

namespace zu {

class DeviceBase;
class DevSocket;

// What a successful live-stream start left for the stream sound switch.  The
// identifiers are kept as the recorder sent them.
struct StreamRecord {
    std::atomic<std::uint32_t> streamId1{0};
    std::atomic<std::uint32_t> streamId2{0};
    std::atomic<std::int32_t> active{0};
};

class LiveStreams {
public:
    explicit LiveStreams(DeviceBase& device) : device_(device) {}
    ~LiveStreams() { StopAll(); }
    LiveStreams(const LiveStreams&) = delete;
    LiveStreams& operator=(const LiveStreams&) = delete;

    // Channels are checked by the exports (0 to CHANNEL_SLOTS - 1).
    std::int32_t StartChannel(std::int32_t channel, std::int32_t streamWord1, std::int32_t streamWord2, const char* text1,
                       const char* text2);
    // From inside a callback of the device it does not wait for the stream's
    // thread (see ReceiverThread); the channel is idle at once either way.
    std::int32_t Stop(std::int32_t channel);
    std::int32_t SetCallback(std::int32_t channel, ZuUserWord context, RealDataCallback callback);
    // Stops every channel that still streams, as a stop of each would, and
    // waits for the streams that stops from inside callbacks left running.
    void StopAll();

    // True while the channel holds a stream connection (streaming or lost).
    bool Has(std::int32_t channel) const;
    const StreamRecord& Record(std::int32_t channel) const { return records_[channel]; }

private:
    // Puts a channel's new connection in its slot with the channel's
    // callback pair, or takes it out again (null when there is none).
    void Attach(std::int32_t channel, DevSocket* stream);
    DevSocket* Detach(std::int32_t channel);
    DeviceBase& device_;
    DevSocket* streams_[CHANNEL_SLOTS] = {};
    RealDataCallback callbacks_[CHANNEL_SLOTS] = {};
    ZuUserWord contexts_[CHANNEL_SLOTS] = {};
    // Serialise the start of a channel with its slot's hand-over to a stop.
    plat::CriticalSection channelLocks_[CHANNEL_SLOTS];
    // Guards the slots and the callback pairs against a
    // registration from another thread (or from a callback).  Held only for a
    // few stores, never across an exchange or a join, so a callback that
    // registers again while a stop waits for its thread goes on.
    mutable plat::CriticalSection sinkLock_;
    // Streams stopped from inside a callback, freed by a later start or stop
    // from outside, or by StopAll.
    DeferredReap retired_{static_cast<const void*>(&device_)};
    StreamRecord records_[CHANNEL_SLOTS];
};

}  // namespace zu
