/*
 * Opens and closes devices and turns host text into an address. Opening resolves the host, lets a
 * short-lived ProbeDevice identify the recorder, and builds a CDevice26 to log in with only if the
 * type byte is the served one. One deadline covers both control sockets and is lifted once the
 * login is accepted. A failure along the way takes down what was built so far and returns null
 * with the reason in *result.
 */
#include "sdk/api/device_lifecycle.h"

#include <cstring>
#include <new>

#include "platform/net.h"
#include "sdk/api/host_classify.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/media/cdevice26.h"
#include "sdk/device/probe_device.h"
#include "sdk/srdk/remote_config.h"

namespace zu {

namespace {
constexpr std::size_t kAddressBufferSize = 260;
constexpr std::size_t kHostOutputSize = 65;
constexpr unsigned kServedTypeByte = 150;

// The answers with which the recorder accepts a user.
bool Accepted(std::int32_t answer) { return answer == 9 || answer == 10 || answer == 11; }

struct SubTypeEntry {
    unsigned byte;
    std::int32_t code;
};
// The low byte of each code repeats the entry's byte: 18 is 0x12, hence 0x02079612.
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
}  // namespace

// out is written only when 0 is returned. It may take 65 bytes: a dotted text of up to 64
// characters and its terminator.
ZuResult GetHostByName(const char* host, char* out) {
    if (!host || !out) return ERR_INVALID_ARG;
    switch (ClassifyHost(host)) {
    case kHostName: {
        // The resolver needs WinSock, and an application may ask before any open.
        plat::NetStartup();
        std::uint32_t addr = 0;
        if (!plat::ResolveFirstIPv4(host, &addr)) return ERR_RESOLVE;
        char dotted[16];
        plat::FormatIPv4(addr, dotted);
        std::memcpy(out, dotted, std::strlen(dotted) + 1);
        return 0;
    }
    case kHostDotted: {
        // A dotted address passes the 64-character length test, so it fits.
        std::size_t n = std::strlen(host);
        if (n >= kHostOutputSize) return ERR_BAD_ADDRESS;
        std::memcpy(out, host, n + 1);
        return 0;
    }
    default:
        return ERR_BAD_ADDRESS;
    }
}

DeviceHandle OpenDevice(const char* host, std::int32_t port, const char* user, const char* password,
                        std::int32_t* deviceType, std::int32_t* subType, std::int32_t* result) {
    Trace("[%s] Open Device\n", Settings().instanceTag);
    if (!host || !*host || port <= 0) {
        *result = ERR_INVALID_ARG;
        return nullptr;
    }
    plat::NetStartup();
    char address[kAddressBufferSize] = {};
    ZuResult r = GetHostByName(host, address);
    if (r != 0) {
        *result = r;
        return nullptr;
    }

    ProbeDevice* probe = new (std::nothrow) ProbeDevice();
    if (!probe) {
        *result = ERR_NO_RESOURCES;
        return nullptr;
    }
    r = probe->SetAddress(address, port, user, password);
    *result = r;
    if (r != 0) {
        DisconnectProbe(probe);
        return nullptr;
    }
    // One bound for the whole open, its identification and password
    // exchanges together.
    const plat::Deadline openEnd = CallDeadline();
    if (probe->ControlSocket()) probe->ControlSocket()->SetDeadline(openEnd);
    std::uint32_t info = 0;
    r = probe->Identify(&info);
    *result = r;
    if (r != 0) {
        DisconnectProbe(probe);
        return nullptr;
    }
    // Type and subtype are the two upper bytes: 0x02960000 gives type 0x96, which is the served
    // 150, and subtype 2, which maps to 0x02079602.
    const unsigned typeByte = (info >> 16) & 0xFF;
    const unsigned subTypeByte = (info >> 24) & 0xFF;
    Trace("iDvrType 0x%08X iSubType 0x%08X  \n", typeByte, subTypeByte);

    CDevice26* device = nullptr;
    if (typeByte != kServedTypeByte) {
        *result = ERR_UNSUPPORTED_DEVICE;
    } else {
        *deviceType = DEVICE_TYPE_RECORDER;
        // A byte not in the table leaves the caller's *subType standing, and SetType below
        // receives that value.
        for (const SubTypeEntry& e : kSubTypes)
            if (e.byte == subTypeByte) *subType = e.code;

        device = new (std::nothrow) CDevice26();
        // An invalid device is treated like a failed allocation, so both end in ERR_NO_RESOURCES.
        if (device && !device->Valid()) {
            delete device;
            device = nullptr;
        }
        if (!device) {
            *result = ERR_NO_RESOURCES;
        } else {
            device->SetAddress(address, port, user, password);
            // The steps below use the control socket without testing it, so a device lacking one
            // is given up here.
            if (!device->ControlSocket()) {
                *result = ERR_NO_RESOURCES;
                Destroy(device);
                device = nullptr;
            }
        }
        if (device) {
            device->ControlSocket()->SetType(*deviceType, *subType);
            srdk::PrepareRemoteConfig(*device, address, srdk::kMctpPort, user, password);
            device->ControlSocket()->SetDeadline(openEnd);
            r = device->CheckAdminPwd(user, password, 0);
            *result = r;
            // On success *result keeps the accepting answer, 9, 10 or 11, not 0; the returned
            // handle is what tells success.
            if (!Accepted(r)) {
                Destroy(device);
                device = nullptr;
            } else {
                // The socket lives on with the device; left in place, the open's deadline would
                // cut off later calls.
                device->ControlSocket()->SetDeadline(plat::Deadline::Never());
            }
        }
    }
    DisconnectProbe(probe);
    // CloseDevice and the exports cast the handle back to DeviceBase*, so it must be made from
    // that type: a base need not lie at the derived object's address.
    return device ? static_cast<DeviceHandle>(static_cast<DeviceBase*>(device)) : nullptr;
}

ZuResult CloseDevice(DeviceHandle handle) {
    Trace("[%s] Close Device,Addr=0x%08x\n", Settings().instanceTag, handle);
    if (!handle) return ERR_INVALID_ARG;
    auto* device = static_cast<DeviceBase*>(handle);
    // The close would wait for the thread that asks it, and free the memory
    // that this thread goes back to once the callback returns.
    if (device->InOwnCallback()) return ERR_BUSY;
    // Both calls need the living device, and the logout must come before Destroy drops the socket.
    srdk::ReleaseRemoteConfig(*device);
    device->Logout();
    Destroy(device);  // the device stops its live streams as it goes
    return 0;
}

}  // namespace zu
