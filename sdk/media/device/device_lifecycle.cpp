#include "sdk/media/device/device_lifecycle.h"

#include <new>

#include "platform/net.h"
#include "sdk/common/host_name.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/probe_device.h"
#include "sdk/media/device/cdevice26.h"
#include "sdk/media/device/identify.h"
#include "sdk/srdk/remote_config.h"

namespace zu {

namespace {
constexpr std::size_t kAddressBufferSize = 260;
constexpr unsigned kServedTypeByte = 150;

// The answers with which the recorder accepts a user.
bool Accepted(std::int32_t answer) { return answer == 9 || answer == 10 || answer == 11; }

struct SubTypeEntry {
    unsigned byte;
    std::int32_t code;
};
constexpr SubTypeEntry kSubTypes[] = {
    {2, 0x02079602}, {3, 0x02079603}, {18, 0x02079612}, {19, 0x02079613}, {20, 0x02079614},
};

// A device that is given up goes with its control connection object.
void Destroy(DeviceBase* device) {
    device->DropSocket();
    delete device;
}

void DisconnectProbe(ProbeDevice* probe) {
    probe->setDisConnect();
    delete probe;
}

// Asks the recorder what it is, by the open's end; 0 with *info set, else
// the step's code.
ZuResult Identify(ProbeDevice& probe, const char* address, std::int32_t port, const char* user,
                  const char* password, const plat::Deadline& openEnd, std::uint32_t* info) {
    ZuResult r = probe.SetAddress(address, port, user, password);
    if (r != 0) return r;
    DevSocket* control = probe.ControlSocket();
    if (!control) return ERR_NO_CONTROL_SOCKET;
    control->SetDeadline(openEnd);
    return IdentifyRecorder(*control, info);
}

// A device of the served family, addressed and typed, its remote side
// prepared; null with *result set when it cannot be had.
CDevice26* MakeDevice(const char* address, std::int32_t port, const char* user, const char* password,
                      std::int32_t deviceType, std::int32_t subType, std::int32_t* result) {
    auto* device = new (std::nothrow) CDevice26();
    if (!device) {
        *result = ERR_NO_RESOURCES;
        return nullptr;
    }
    device->SetAddress(address, port, user, password);  // its answer is not used
    if (!device->ControlSocket()) {
        *result = ERR_NO_RESOURCES;
        Destroy(device);
        return nullptr;
    }
    device->ControlSocket()->SetType(deviceType, subType);
    srdk::PrepareRemoteConfig(*device, address, srdk::kMctpPort, user, password);
    return device;
}

// The recorder's answer to the check, by the open's end; the device is kept
// only when it accepts, and its later exchanges are bounded each on its own.
CDevice26* CheckUser(CDevice26* device, const char* user, const char* password, const plat::Deadline& openEnd,
                     std::int32_t* result) {
    device->ControlSocket()->SetDeadline(openEnd);
    *result = device->CheckAdminPwd(user, password, 0);
    if (Accepted(*result)) {
        device->ControlSocket()->SetDeadline(plat::Deadline::Never());
        return device;
    }
    Destroy(device);
    return nullptr;
}
}  // namespace

DeviceHandle OpenDevice(const char* host, std::int32_t port, const char* user, const char* password,
                        std::int32_t* deviceType, std::int32_t* subType, std::int32_t* result) {
    Trace("[%s] Open Device\n", Settings().instanceTag);
    if (!host || !*host || port <= 0) {
        *result = ERR_INVALID_ARG;
        return nullptr;
    }
    plat::NetStartup();
    char address[kAddressBufferSize] = {};
    *result = GetHostByName(host, address);
    if (*result != 0) return nullptr;

    ProbeDevice* probe = new (std::nothrow) ProbeDevice();
    if (!probe) {
        *result = ERR_NO_RESOURCES;
        return nullptr;
    }
    // One bound for the whole open, its identification and password
    // exchanges together.
    const plat::Deadline openEnd = CallDeadline();
    std::uint32_t info = 0;
    *result = Identify(*probe, address, port, user, password, openEnd, &info);
    if (*result != 0) {
        DisconnectProbe(probe);
        return nullptr;
    }
    const unsigned typeByte = (info >> 16) & 0xFF;
    const unsigned subTypeByte = (info >> 24) & 0xFF;
    Trace("iDvrType 0x%08X iSubType 0x%08X  \n", typeByte, subTypeByte);

    CDevice26* device = nullptr;
    if (typeByte != kServedTypeByte) {
        *result = ERR_UNSUPPORTED_DEVICE;  // type and sub-type are not written
    } else {
        *deviceType = DEVICE_TYPE_RECORDER;
        for (const SubTypeEntry& e : kSubTypes)
            if (e.byte == subTypeByte) *subType = e.code;
        device = MakeDevice(address, port, user, password, *deviceType, *subType, result);
        if (device) device = CheckUser(device, user, password, openEnd, result);
    }
    DisconnectProbe(probe);
    return device ? static_cast<DeviceHandle>(static_cast<DeviceBase*>(device)) : nullptr;
}

ZuResult CloseDevice(DeviceHandle handle) {
    Trace("[%s] Close Device,Addr=0x%08x\n", Settings().instanceTag, handle);
    if (!handle) return ERR_INVALID_ARG;
    auto* device = static_cast<DeviceBase*>(handle);
    // The close would wait for the thread that asks it, and free the memory
    // that this thread goes back to once the callback returns.
    if (device->InOwnCallback()) return ERR_BUSY;
    // No call may still be inside the device when its memory goes.
    if (!device->Gate().Close()) return ERR_BUSY;
    srdk::ReleaseRemoteConfig(*device);
    device->Logout();
    Destroy(device);  // the device stops its live streams as it goes
    return 0;
}

}  // namespace zu
