// The generic recorder: the connection members, the two workers and their
// notices.  Only built as part of a CDevice26, whose live-stream family
// holds the channel slots.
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
    /* 43 */ virtual std::int32_t Slot43() { return 0; }
    /* 44 */ virtual std::int32_t Slot44(std::int32_t) { return 0; }

protected:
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
    DevSocket spareSocket3_;
    DevSocket configSocket_;
    // The seven members that receive the device's address, in build order.
    DevSocket* members_[7];
};

}  // namespace zu
