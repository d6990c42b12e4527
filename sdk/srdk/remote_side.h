// The remote-configuration side of a device: its remote-call client and the
// call descriptor right after it.  The client is prepared when a device is
// opened and released when it is closed; every ZU_SRDK_ call goes through
// Invoke.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"
#include "platform/sync.h"
#include "sdk/srdk/remote_call.h"

namespace zu {
class DeviceBase;
}

namespace zu::srdk {

// How one call came back.  statusRead tells whether the reply's status line
// was read (returnCode then holds the recorder's answer); when it is false
// the exchange failed earlier and callCode says how.
struct CallOutcome {
    std::int32_t callCode;
    std::int32_t returnCode;
    bool statusRead;
};

class RemoteSide {
public:
    RemoteSide() noexcept;
    ~RemoteSide();
    RemoteSide(const RemoteSide&) = delete;
    RemoteSide& operator=(const RemoteSide&) = delete;

    // False when the client's state could not be had; the device is then unusable.
    bool HasClient() const { return client_ != nullptr; }

    // The client's own answers are not used: a configuration it refuses shows
    // at the first call.
    void Prepare(const vscp::MctpClientConfig& config);
    void Release();

    // One remote call: name and blocks into the descriptor, the client's call,
    // the outcome.  At most kCallSlots blocks each way.  Calls on one device
    // are serialised here.
    CallOutcome Invoke(const char* name, const vscp::ArgSegment* args, std::size_t argCount,
                       const vscp::ArgSegment* results, std::size_t resultCount);

private:
    std::unique_ptr<vscp::MctpClient> client_;
    RemoteCall call_{};
    plat::CriticalSection lock_;
    bool prepared_ = false;
};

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
