// The remote-configuration side of a device: its remote-call client and the
// call descriptor right after it.  The client is prepared when a device is
// opened and released when it is closed (sdk/srdk/remote_config.h); every
// ZU_SRDK_ call goes through Invoke.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"
#include "platform/sync.h"
#include "sdk/device/remote_call.h"

namespace zu {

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
    // The close of the device: from here on no call starts (each is answered
    // ERR_MCTP_NOT_READY without traffic); the calls already in Invoke run to
    // their end (each is bounded in time) before the client is released, so
    // the device may be freed once this returns.
    void Release();
    // True from the start of Release until the next Prepare.
    bool Closing() const { return closing_.load(); }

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
    // Calls inside Invoke, and the close that waits for them to drain.
    std::atomic<int> inFlight_{0};
    std::atomic<bool> closing_{false};
    plat::Event drained_{true, false};
};

}  // namespace zu
