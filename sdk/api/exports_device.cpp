// Opening, closing and identifying devices.
#include "sdk/common/host_name.h"
#include "sdk/media/device/device_lifecycle.h"
#include "sdk/api/export_frame.h"
#include "sdk/common/host_classify.h"
#include "sdk/device/dev_socket.h"

using namespace zu;
using namespace zu::api;

// The limit counts characters and the socket's field counts bytes with the NUL, so 23 + 1 must
// equal 24. If either constant changes alone the build stops, instead of FitsAddressField
// accepting a text that the field cannot hold.
static_assert(kAddressFieldChars + 1 == DevSocket::kAddressSize);

extern "C" {

ZU_API DeviceHandle ZU_STDCALL ZU_DVR_NET_Open_Device(const char* host, int32_t port, const char* user,
                                                      const char* password, int32_t* deviceType,
                                                      int32_t* subType, int32_t* result, int32_t /*reserved*/) {
    // Without a result pointer there is nowhere to put an error code, so the null handle is the
    // sole sign of this failure.
    if (!deviceType || !subType || !result) return nullptr;
    if (!NonEmpty(host) || port <= 0 || !FitsAddressField(host)) {
        *result = ERR_INVALID_ARG;
        return nullptr;
    }
    return Guarded<DeviceHandle>(nullptr, [&] {
        return OpenDevice(host, port, user, password, deviceType, subType, result);
    });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_Close_Device(DeviceHandle device) {
    // No pass of the device's gate is taken here, because CallGate::Close returns false for a
    // thread that is itself inside a call of that device.
    if (!device) return ERR_INVALID_ARG;
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return CloseDevice(device); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetHostByName(const char* host, char* out) {
    if (!host || !out) return ERR_INVALID_ARG;
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return GetHostByName(host, out); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CheckAdminPwd(DeviceHandle device, const char* user, const char* password,
                                                    int32_t reserved) {
    return Forward(device, true, [&](DeviceBase& d) { return d.CheckAdminPwd(user, password, reserved); });
}

ZU_API DeviceHandle ZU_STDCALL ZU_SRDK_Open_Device(const char* address, int32_t port, const char* user,
                                                   const char* password, int32_t /*reserved*/) {
    // Here the length alone decides, so a host name of 24 characters is refused too, while
    // ZU_DVR_NET_Open_Device limits dotted addresses and lets longer names through. A null address
    // is passed on to SrdkOpenDevice.
    if (address && std::strlen(address) > kAddressFieldChars) return nullptr;
    return Guarded<DeviceHandle>(nullptr, [&] { return SrdkOpenDevice(address, port, user, password); });
}

ZU_API ZuResult ZU_STDCALL ZU_SRDK_Close_Device(DeviceHandle device) {
    if (!device) return ERR_INVALID_ARG;
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return SrdkCloseDevice(device); });
}

}  // extern "C"
