// The descriptor of one remote-configuration call: the blocks to send, the
// blocks to fill from the reply, and the request and reply records that the
// remote-call client reads and writes.  One lives in every device and is
// reused by each call, so marshalling allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"

namespace zu {

constexpr std::size_t kCallSlots = 16;
constexpr std::uint32_t kFuncVersion = 16;

struct RemoteCall {
    vscp::ArgSegment args[kCallSlots];
    vscp::ArgSegment results[kCallSlots];
    vscp::RemoteRequest request;
    vscp::RemoteReply reply;
    std::uint32_t connWord;  // its address is required by the client; never read
};

}  // namespace zu
