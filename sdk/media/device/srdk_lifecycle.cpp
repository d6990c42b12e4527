// Opening and closing a device for remote configuration only: no connection
// is made and nothing is sent; the device serves the ZU_SRDK_ functions.
#include <new>

#include "sdk/media/device/device_lifecycle.h"
#include "sdk/media/device/cdevice26.h"
#include "sdk/srdk/remote_config.h"

namespace zu {

DeviceHandle SrdkOpenDevice(const char* address, std::int32_t port, const char* user, const char* password) {
    auto* device = new (std::nothrow) CDevice26();
    if (!device) return nullptr;
    if (!device->Remote().HasClient()) {
        delete device;
        return nullptr;
    }
    srdk::PrepareRemoteConfig(*device, address, port, user, password);
    return static_cast<DeviceHandle>(static_cast<DeviceBase*>(device));
}

ZuResult SrdkCloseDevice(DeviceHandle handle) {
    if (!handle) return ERR_INVALID_ARG;
    auto* device = static_cast<DeviceBase*>(handle);
    if (device->InOwnCallback()) return ERR_BUSY;  // as ZU_DVR_NET_Close_Device
    if (!device->Gate().Close()) return ERR_BUSY;
    srdk::ReleaseRemoteConfig(*device);
    // A handle from ZU_DVR_NET_Open_Device also owns a control connection
    // object; the device's destruction leaves that to its owner.
    device->DropSocket();
    delete device;
    return 0;
}

}  // namespace zu
