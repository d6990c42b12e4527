/*
 * Gives callers an MCTP client whose state sits behind one internal object, owned from
 * construction to destruction. Configuration and sequence number live there between calls, while
 * the socket channel is a local of each call, so no connection outlasts its call.
 */
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"

#include <new>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_csocket.h"
#include "dvr/modules/osadpt/zu_diag.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"

namespace zu::vscp {
namespace {
constexpr const char* kDiagPath = "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.cpp";
}

MctpClient::MctpClient() : internal_(new (std::nothrow) MctpClientInternal()) {
    // The nothrow allocation turns a failure into a thrown result code instead of std::bad_alloc,
    // so the other methods can use internal_ unchecked.
    if (!internal_) {
        ZU_DIAG(ERR_MCTP_NO_MEMORY);
        throw static_cast<std::int32_t>(ERR_MCTP_NO_MEMORY);
    }
}

MctpClient::~MctpClient() { delete internal_; }

std::int32_t MctpClient::Init(const MctpClientConfig* config) {
    std::int32_t r = internal_->Init(config);
    if (r != 0) ZU_DIAG(r);
    return r;
}

std::int32_t MctpClient::Deinit() { return internal_->Deinit(); }

std::int32_t MctpClient::Call(RemoteRequest* request, std::uint32_t* connWord, RemoteReply* reply) {
    if (!request || !connWord || !reply) {
        ZU_DIAG(ERR_MCTP_INVALID_ARG);
        return ERR_MCTP_INVALID_ARG;
    }
    SocketChannel channel;
    return internal_->Call(&channel, request, reply);
}

}  // namespace zu::vscp
