#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_diag.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_reply.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"

namespace zu::vscp {
namespace {

constexpr const char* kDiagPath = "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.cpp";
struct FreeText {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeText>;

// The socket's registration with the transfer layer, for one call, in the
// call's own frame.
class Registration {
public:
    explicit Registration(plat::SocketHandle s) : s_(s) {
        ZU_VSCP_Transfer_AddSocketIn(s, &entry_, hold_, sizeof hold_);
    }
    ~Registration() { ZU_VSCP_Transfer_DelSocket(s_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    plat::SocketHandle s_;
    TransferBuffer entry_{};
    unsigned char hold_[kCallHoldingBytes];
};

}  // namespace

std::uint32_t ReplyBodyBound(const RemoteReply* reply) {
    std::uint64_t bound = kReplyAllowance;
    if (reply->results)
        for (std::int32_t i = 0; i < reply->resultCount; ++i) bound += reply->results[i].length;
    return bound > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(bound);
}

std::int32_t MctpClientInternal::ValidateConfig(const MctpClientConfig* cfg) const {
    if (!cfg || cfg->mode >= 3 || cfg->option1 >= 2 || cfg->keepConnection >= 4 || cfg->option2 >= 2) {
        ZU_DIAG(ERR_MCTP_INVALID_ARG);
        return ERR_MCTP_INVALID_ARG;
    }
    return 0;
}

std::int32_t MctpClientInternal::Init(const MctpClientConfig* cfg) {
    SocketLibraryStartup();
    ZU_VSCP_Transfer_Init();
    if (initialised) {
        ZU_DIAG(ERR_MCTP_ALREADY_INIT);
        return ERR_MCTP_ALREADY_INIT;
    }
    std::int32_t r = ValidateConfig(cfg);
    if (r != 0) {
        ZU_DIAG(r);
        return r;
    }
    config = *cfg;
    config.mode = 0;
    config.keepConnection = 0;
    initialised = 1;
    return 0;
}

std::int32_t MctpClientInternal::Deinit() {
    if (!initialised) {
        ZU_DIAG(0);
    } else {
        config = MctpClientConfig{};
        initialised = 0;
    }
    ZU_VSCP_Transfer_Deinit();
    return 0;
}

std::int32_t MctpClientInternal::Call(SocketChannel* channel, const RemoteRequest* request, RemoteReply* reply) {
    reply->statusRead = 0;
    const WaitLimit limit{config.timeout.seconds, config.timeout.microseconds};
    channel->Open(plat::kInvalidSocket, &limit);
    channel->deadline = plat::Deadline::InMs(static_cast<std::uint32_t>(kConnectTimeoutMs) + ZU_CALL_BOUND_MS);

    plat::SockAddrV4 to = plat::MakeAddr(config.addressNbo, config.port);
    std::int32_t r = channel->Connect(&to, static_cast<int>(sizeof to));
    if (r != 0) {
        channel->Close();
        std::printf("Connect error :%d!\n", channel->connectError);
        std::fflush(stdout);
        return r;
    }

    plat::SocketHandle s = plat::kInvalidSocket;
    channel->GetSocket(&s);
    {
        Registration registered(s);
        char* headText = nullptr;
        char* bodyText = nullptr;
        std::uint32_t headLength = 0;
        std::uint32_t bodyLength = 0;
        r = MkPacket(channel, request, &headText, &headLength, &bodyText, &bodyLength);
        Owned<char> head(headText);
        Owned<char> body(bodyText);
        if (r != 0) {
            std::printf("MkPacket error !\n");
            std::fflush(stdout);
        } else {
            // One write for the whole request: header text and body leave
            // together, whatever the peer's acknowledgement timing.
            const plat::ConstBuffer request[2] = {{head.get(), headLength}, {body.get(), bodyLength}};
            r = channel->SendParts(request, 2);
            if (r == 0) r = ReadReply(s, &limit, reply, channel->deadline);
            reply->addedDataLength = 0;
        }
    }
    channel->Close();
    return r;
}

std::int32_t MctpClientInternal::MkPacket(SocketChannel* channel, const RemoteRequest* request, char** head,
                                          std::uint32_t* headLength, char** body, std::uint32_t* bodyLength) {
    if (!initialised) {
        ZU_DIAG(ERR_MCTP_NOT_READY);
        return ERR_MCTP_NOT_READY;
    }
    std::int32_t r = MakeBody(request, body, bodyLength);
    if (r != 0) return r;
    plat::SocketHandle s = plat::kInvalidSocket;
    r = channel->GetSocket(&s);
    if (r == 0) {
        r = MakeHead(s, request, *body, *bodyLength, head, headLength);
        if (r != 0) ZU_DIAG(r);
    } else {
        ZU_DIAG(r);
    }
    if (r != 0) {
        std::free(*body);
        *body = nullptr;
        *bodyLength = 0;
    }
    return r;
}

std::int32_t MctpClientInternal::MakeBody(const RemoteRequest* request, char** body, std::uint32_t* bodyLength) {
    *body = nullptr;
    *bodyLength = 0;
    if (request->argCount > 0 && !request->args) return ERR_VSCP_NULL_ARG;
    HdpList* list = nullptr;
    std::int32_t r = ZU_VSCP_Hdp_Create(&list);
    if (r != 0) return r;
    for (std::uint32_t i = 0; r == 0 && i < request->argCount; ++i)
        r = ZU_VSCP_Hdp_AddSegment(list, request->args[i].data, request->args[i].length, 0);
    if (r == 0) r = ZU_VSCP_Hdp_MakePacket(list, body, bodyLength);
    ZU_VSCP_Hdp_Destroy(list);
    return r;
}

std::int32_t MctpClientInternal::MakeHead(plat::SocketHandle s, const RemoteRequest* request, const char* body,
                                          std::uint32_t bodyLength, char** head, std::uint32_t* headLength) {
    *head = nullptr;
    *headLength = 0;
    if (!initialised) {
        ZU_DIAG(ERR_MCTP_NOT_READY);
        return ERR_MCTP_NOT_READY;
    }
    (void)s;
    (void)body;  // the header text depends only on the body's length
    char name[sizeof request->funcName + 1];
    std::memcpy(name, request->funcName, sizeof request->funcName);
    name[sizeof request->funcName] = '\0';

    // Written at once, the same text a message record would give: the start
    // line, then the fields in this order, then the blank line.
    ++cseq;
    char text[sizeof name + 160];
    const int n = std::snprintf(text, sizeof text,
                                "REMOTE %s %s\r\nCSeq:%u\r\nAccept:text/HDP\r\nContent-Type:text/HDP\r\n"
                                "Func-Version:%#x\r\nContent-Length:%u\r\n\r\n",
                                name, kMctpVersion, cseq, request->funcVersion, bodyLength);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text || static_cast<std::uint32_t>(n) >= kMessageTextRoom) {
        ZU_DIAG(ERR_VSCP_TEXT_TOO_LONG);
        return ERR_VSCP_TEXT_TOO_LONG;
    }
    auto* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (!copy) {
        ZU_DIAG(ERR_VSCP_NO_MEMORY);
        return ERR_VSCP_NO_MEMORY;
    }
    std::memcpy(copy, text, static_cast<std::size_t>(n) + 1);
    *head = copy;
    *headLength = static_cast<std::uint32_t>(n);
    return 0;
}

std::int32_t MctpClientInternal::ReadReply(plat::SocketHandle s, const WaitLimit* limit, RemoteReply* reply,
                                           const plat::Deadline& deadline) {
    char* headText = nullptr;
    unsigned char* bodyBytes = nullptr;
    std::int32_t bodyLength = 0;
    plat::SockAddrV4 sender{};
    std::int32_t r = ZU_VSCP_Transfer_Receive(s, limit, &headText, &bodyBytes, &bodyLength, &sender, deadline,
                                              ReplyBodyBound(reply));
    Owned<char> head(headText);
    Owned<unsigned char> body(bodyBytes);
    if (r != 0) {
        ZU_DIAG(r);
        return r;
    }
    ReplyHead parts;
    r = ReadReplyHead(head.get(), &parts);
    if (r != 0) {
        ZU_DIAG(r);
        return r;
    }
    return TakeReplyBody(parts, body.get(), body ? static_cast<std::uint32_t>(bodyLength) : 0u, reply);
}

}  // namespace zu::vscp
