// The generic recorder: live-stream channel slots, the connection members,
// the two workers and their notices.  Only built as part of a CDevice26.
#pragma once
#include <cstdint>

#include "platform/sync.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/device/manage_thread.h"
#include "sdk/device/task_notice.h"

namespace zu {

class DvrDevice : public DeviceBase {
public:
    DvrDevice();
    ~DvrDevice() override;

    void Slot2() override {}
    std::int32_t SetAddress(const char* address, std::int32_t port, const char* user,
                            const char* password) override;
    std::int32_t Logout() override { return ERR_NO_LOGOUT; }
    // Live streams (sdk/media/live_stream.cpp).
    std::int32_t SetRealDataCallBack(std::int32_t channel, ZuUserWord context, RealDataCallback callback) override;
    std::int32_t StopRealAV(std::int32_t channel) override;
    /* 43 */ virtual std::int32_t Slot43() { return 0; }
    /* 44 */ virtual std::int32_t Slot44(std::int32_t) { return 0; }

    // True while the channel holds a stream connection (streaming or lost).
    bool HasStream(std::int32_t channel) const;

protected:
    // Stops every channel that still streams, as a stop of each would.
    void StopAllStreams();
    // Puts a channel's new connection in its slot with the channel's
    // callback pair, or takes it out again (null when there is none).
    void AttachStream(std::int32_t channel, DevSocket* stream);
    DevSocket* DetachStream(std::int32_t channel);
    // A stream stopped from inside a callback: kept until its thread has
    // ended, then joined and freed by a later start or stop from outside, or
    // by the device's destruction (wait: join those still running too).
    void RetireStream(DevSocket* stream);
    void ReapRetiredStreams(bool wait);

    TaskNotice upgradeNotice_;
    TaskNotice formatNotice_;
    ManageThread upgradeWorker_;
    ManageThread formatWorker_;
    std::int32_t formatArgs_[2] = {0, 0};
    DevSocket upgradeSocket_;
    DevSocket downloadSocket_;
    DevSocket spareSocket1_;
    DevSocket formatSocket_;
    DevSocket spareSocket2_;
    DevSocket* streamSockets_[CHANNEL_SLOTS] = {};
    DevSocket spareSocket3_;
    RealDataCallback streamCallbacks_[CHANNEL_SLOTS] = {};
    ZuUserWord streamContexts_[CHANNEL_SLOTS] = {};
    plat::CriticalSection channelLocks_[CHANNEL_SLOTS];
    DevSocket configSocket_;
    // Guards the stream slots and callback pairs against a registration from
    // another thread (or from a callback).  Held only for a few stores, never
    // across an exchange or a join, so a callback that registers again while
    // a stop waits for its thread goes on.
    mutable plat::CriticalSection sinkLock_;
    DevSocket* retired_ = nullptr;  // list through DevSocket::nextRetired, under sinkLock_

    // The seven members that receive the device's address, in build order.
    DevSocket* members_[7];
};

}  // namespace zu
