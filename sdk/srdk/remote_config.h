// Preparing and releasing a device's remote-configuration side when it is
// opened and closed.
#pragma once
#include <cstdint>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"

namespace zu {
class DeviceBase;
}

namespace zu::srdk {

// The client configuration of a device opened at address:port.  An address
// that is not dotted IPv4 text (or none) becomes 255.255.255.255, the invalid
// address, so every call fails to connect; user and password are cut to 127
// characters.
vscp::MctpClientConfig BuildClientConfig(const char* address, std::int32_t port, const char* user,
                                         const char* password);

// Called by the open functions (port 8000 from ZU_DVR_NET_Open_Device, the
// caller's port from ZU_SRDK_Open_Device) and by both close functions.
std::int32_t PrepareRemoteConfig(DeviceBase& device, const char* address, std::int32_t port, const char* user,
                                 const char* password);
void ReleaseRemoteConfig(DeviceBase& device);

constexpr std::int32_t kMctpPort = 8000;

}  // namespace zu::srdk
