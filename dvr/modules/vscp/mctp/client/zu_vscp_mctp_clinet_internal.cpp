#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_diag.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"
#include "dvr/modules/vscp/zu_vscp_numbers.h"

namespace zu::vscp {
namespace {

constexpr const char* kDiagPath = "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.cpp";
constexpr std::int32_t kStatusOk = 200;
constexpr std::int32_t kStatusNotFound = 404;

// A reply's number: spaces and tabs, then an unsigned number with a base
// prefix, as the reply's numbers are written.  False without digits.
bool ReplyNumber(const char* text, std::uint32_t* value) {
    *value = 0;
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    return ReadPrefixed32(text, value).digits;
}

// Header value as a number; missing header or no value: 0.
std::uint32_t HeaderNumber(const MctpMessage* msg, const char* name) {
    const char* value = nullptr;
    std::uint32_t n = 0;
    if (ZU_VSCP_DataProc_Msg_GetHeadField(msg, name, &value) != 0 || !value || !ReplyNumber(value, &n)) return 0;
    return n;
}

struct FreeText {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeText>;

struct DestroyMessage {
    void operator()(MctpMessage* m) const { ZU_VSCP_DataProc_Msg_Destroy(m); }
};
struct DestroyList {
    void operator()(HdpList* l) const { ZU_VSCP_Hdp_Destroy(l); }
};

// The socket's registration with the transfer layer, for one call.
class Registration {
public:
    explicit Registration(plat::SocketHandle s) : s_(s) { ZU_VSCP_Transfer_AddSocket(s, kCallHoldingBytes); }
    ~Registration() { ZU_VSCP_Transfer_DelSocket(s_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    plat::SocketHandle s_;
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
    MctpMessage* msg = nullptr;
    std::int32_t r = ZU_VSCP_DataProc_Msg_Create(&msg, s, kMsgRequest);
    if (r != 0) {
        ZU_DIAG(r);
        return r;
    }
    char name[sizeof request->funcName + 1];
    std::memcpy(name, request->funcName, sizeof request->funcName);
    name[sizeof request->funcName] = '\0';

    char cseqText[16], versionText[16], lengthText[16];
    ++cseq;
    std::snprintf(cseqText, sizeof cseqText, "%u", cseq);
    std::snprintf(versionText, sizeof versionText, "%#x", request->funcVersion);
    std::snprintf(lengthText, sizeof lengthText, "%u", bodyLength);

    r = ZU_VSCP_DataProc_Msg_SetMethod(msg, "REMOTE");
    if (r == 0) r = ZU_VSCP_DataProc_Msg_SetTarget(msg, name);
    if (r == 0) r = ZU_VSCP_DataProc_Msg_SetVersion(msg, kMctpVersion);
    const char* fields[][2] = {{"CSeq", cseqText},
                               {"Accept", "text/HDP"},
                               {"Content-Type", "text/HDP"},
                               {"Func-Version", versionText},
                               {"Content-Length", lengthText}};
    for (const auto& f : fields)
        if (r == 0) r = ZU_VSCP_DataProc_Msg_SetHeadField(msg, f[0], f[1]);
    // The header text does not depend on the body's bytes, only on its
    // length, which went in above: the body is not copied into the message.
    (void)body;
    char* text = nullptr;
    std::uint32_t noBody = 0;
    if (r == 0) r = ZU_VSCP_DataProc_Msg_ToText(msg, &text, nullptr, &noBody);
    ZU_VSCP_DataProc_Msg_Destroy(msg);
    if (r != 0) return r;
    *head = text;
    *headLength = static_cast<std::uint32_t>(std::strlen(text));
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
    MctpMessage* created = nullptr;
    r = ZU_VSCP_DataProc_Msg_Create(&created, 0, kMsgResponse);
    std::unique_ptr<MctpMessage, DestroyMessage> msg(created);
    if (r == 0) {
        static_assert(sizeof(PeerAddress) == sizeof(plat::SockAddrV4), "the codec's peer is the socket address");
        PeerAddress peer;
        std::memcpy(&peer, &sender, sizeof peer);
        r = ZU_VSCP_DataProc_Msg_Parse(head.get(), body.get(), static_cast<std::uint32_t>(bodyLength), &peer,
                                       kMctpVersion, msg.get());
        if (r == 0) body.release();  // the message holds it now
    }
    head.reset();
    if (r != 0) {
        ZU_DIAG(r);
        return r;
    }

    // A status line needs a status number: without one (or with 0, which
    // would read as success) the reply is malformed.
    std::int32_t kind = 0;
    const char* statusText = nullptr;
    std::uint32_t status = 0;
    ZU_VSCP_DataProc_Msg_GetStartLine(msg.get(), &kind, &statusText);
    if (kind != kMsgResponse || !ReplyNumber(statusText, &status) || status == 0) {
        ZU_DIAG(ERR_VSCP_BAD_START_LINE);
        return ERR_VSCP_BAD_START_LINE;
    }
    reply->statusRead = 1;
    reply->returnCode = static_cast<std::int32_t>(status);
    if (status == kStatusNotFound) {
        reply->returnCode = ERR_MCTP_NOT_FOUND;
        return ERR_MCTP_NOT_FOUND;
    }
    if (status != kStatusOk) return static_cast<std::int32_t>(status);

    reply->addedDataLength = HeaderNumber(msg.get(), "AddedData-Length");
    reply->returnCode = static_cast<std::int32_t>(HeaderNumber(msg.get(), "Return-Code"));

    // The announced count is checked before any segment is copied.
    std::int32_t n = 0;
    r = ZU_VSCP_Hdp_CountSegments(msg->body, msg->bodyLength, &n);
    if (r != 0) return r;
    if (n <= 0) return 0;
    if (n != reply->resultCount || (reply->resultCount != 0 && !reply->results)) return ERR_MCTP_MISMATCH;

    HdpList* parsed = nullptr;
    r = ZU_VSCP_Hdp_ParserPacket(msg->body, msg->bodyLength, &parsed);
    std::unique_ptr<HdpList, DestroyList> list(parsed);
    if (r != 0) return r;
    for (std::int32_t i = 1; i <= n; ++i) {
        const unsigned char* data = nullptr;
        std::uint32_t length = 0;
        ZU_VSCP_Hdp_GetSegment(list.get(), i, &data, &length);
        ArgSegment& slot = reply->results[i - 1];
        std::uint32_t copy = slot.length < length ? slot.length : length;
        if (copy > 0 && slot.data && data) std::memcpy(slot.data, data, copy);
    }
    return 0;
}

}  // namespace zu::vscp
