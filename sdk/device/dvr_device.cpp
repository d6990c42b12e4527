#include "sdk/device/dvr_device.h"

#include <cstring>

#include "platform/window.h"

namespace zu {

DvrDevice::DvrDevice()
    : members_{&upgradeSocket_, &downloadSocket_, &spareSocket1_, &formatSocket_,
              &spareSocket2_,  &spareSocket3_,   &configSocket_} {
    upgradeNotice_.source = this;
    formatNotice_.source = this;
    // The close wakes the workers' connections with the calls': an upload or
    // a format under way ends at once.
    upgradeWorker_.SetWakeGroup(&gate_.Wakes());
    formatWorker_.SetWakeGroup(&gate_.Wakes());
}

DvrDevice::~DvrDevice() {
    // No worker may still use a connection member when the members go.
    formatWorker_.Stop();
    upgradeWorker_.Stop();
    // Nothing of this device reaches a window once it is gone: the
    // application may free its window as soon as the close returns.
    plat::DiscardWindowMessages(this);
}

std::int32_t DvrDevice::SetAddress(const char* address, std::int32_t port, const char* user,
                                   const char* password) {
    std::int32_t r = DeviceBase::SetAddress(address, port, user, password);
    if (r != 0) return r;
    if (address && std::strlen(address) > 16) return ERR_INVALID_ARG;
    for (DevSocket* member : members_) {
        member->SetAddress(address, port);
        member->SetType(controlSocket_->DeviceType(), controlSocket_->DeviceSubType());
    }
    return 0;
}

}  // namespace zu
