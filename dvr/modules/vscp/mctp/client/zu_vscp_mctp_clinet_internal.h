// The state of one MCTP client and the steps of a call: the request's header
// text and HDP body, and the reading of the reply into the caller's records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dvr/modules/osadpt/zu_csocket.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"

namespace zu::vscp {

constexpr const char* kMctpVersion = "MCTP/1.0";
constexpr std::uint32_t kCallHoldingBytes = 1024;
// Room a reply may take beyond its result blocks: the HDP framing, named
// fields, segments longer than their slots (cut when copied).
constexpr std::uint32_t kReplyAllowance = 64 * 1024;

class MctpClientInternal {
public:
    std::int32_t initialised = 0;
    MctpClientConfig config{};
    std::uint32_t cseq = 0;  // runs on across Deinit and Init

    std::int32_t Init(const MctpClientConfig* cfg);
    std::int32_t Deinit();
    // One call over the given channel, from connect to close.
    std::int32_t Call(SocketChannel* channel, const RemoteRequest* request, RemoteReply* reply);

    std::int32_t ValidateConfig(const MctpClientConfig* cfg) const;
    // The request (header text, then its HDP body) into the client's room,
    // which the next call reuses: *length bytes at its start.  Calls of one
    // client do not overlap (its sequence number is no more shared).
    std::int32_t MakeRequest(const RemoteRequest* request, std::uint32_t* length);
    std::int32_t ReadReply(plat::SocketHandle s, const WaitLimit* limit, RemoteReply* reply,
                           const plat::Deadline& deadline = plat::Deadline::Never());

private:
    std::unique_ptr<char[]> room_;
    std::size_t roomSize_ = 0;
};

// The longest reply body a call with these result slots can use.
std::uint32_t ReplyBodyBound(const RemoteReply* reply);

}  // namespace zu::vscp
