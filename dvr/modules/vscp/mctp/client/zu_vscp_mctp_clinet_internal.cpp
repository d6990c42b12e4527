#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_diag.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"

namespace zu::vscp {
namespace {

constexpr const char* kDiagPath = "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.cpp";
constexpr std::int32_t kStatusOk = 200;
constexpr std::int32_t kStatusNotFound = 404;

int DigitValue(char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// Header value as a number; missing header or no value: 0.
std::uint32_t HeaderNumber(const MctpMessage* msg, const char* name) {
    const char* value = nullptr;
    std::uint32_t n = 0;
    if (ZU_VSCP_DataProc_Msg_GetHeadField(msg, name, &value) != 0 || !value || !ReadReplyNumber(value, &n)) return 0;
    return n;
}

}  // namespace

bool ReadReplyNumber(const char* text, std::uint32_t* value) {
    *value = 0;
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned base = 10;
    bool digits = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    std::uint64_t v = 0;
    for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
        digits = true;
        if (v <= 0xFFFFFFFFull) v = v * base + static_cast<unsigned>(d);
    }
    if (!digits) return false;
    std::uint32_t n = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    *value = negative ? 0u - n : n;
    return true;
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
    const WaitLimit limit{config.timeout.seconds, config.timeout.microseconds};
    channel->Open(plat::kInvalidSocket, &limit);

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
    ZU_VSCP_Transfer_AddSocket(s, kCallHoldingBytes);

    char* head = nullptr;
    char* body = nullptr;
    std::uint32_t headLength = 0;
    std::uint32_t bodyLength = 0;
    r = MkPacket(channel, request, &head, &headLength, &body, &bodyLength);
    if (r != 0) {
        ZU_VSCP_Transfer_DelSocket(s);
        channel->Close();
        std::printf("MkPacket error !\n");
        std::fflush(stdout);
        return r;
    }

    r = channel->Send(head, static_cast<std::int32_t>(headLength), nullptr, 0);
    if (r == 0) r = channel->Send(body, static_cast<std::int32_t>(bodyLength), nullptr, 0);
    if (r == 0) r = ReadReply(s, &limit, reply);

    ZU_VSCP_Transfer_DelSocket(s);
    channel->Close();
    reply->addedDataLength = 0;
    std::free(head);
    std::free(body);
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
    if (r == 0) r = ZU_VSCP_DataProc_Msg_SetBody(msg, body, bodyLength);
    char* text = nullptr;
    unsigned char* bodyCopy = nullptr;
    std::uint32_t bodyCopyLength = 0;
    if (r == 0) r = ZU_VSCP_DataProc_Msg_ToText(msg, &text, &bodyCopy, &bodyCopyLength);
    std::free(bodyCopy);
    ZU_VSCP_DataProc_Msg_Destroy(msg);
    if (r != 0) return r;
    *head = text;
    *headLength = static_cast<std::uint32_t>(std::strlen(text));
    return 0;
}

std::int32_t MctpClientInternal::ReadReply(plat::SocketHandle s, const WaitLimit* limit, RemoteReply* reply) {
    char* head = nullptr;
    unsigned char* body = nullptr;
    std::int32_t bodyLength = 0;
    plat::SockAddrV4 sender{};
    std::int32_t r = ZU_VSCP_Transfer_Receive(s, limit, &head, &body, &bodyLength, &sender);
    if (r != 0) {
        ZU_DIAG(r);
        return r;
    }
    MctpMessage* msg = nullptr;
    r = ZU_VSCP_DataProc_Msg_Create(&msg, 0, kMsgResponse);
    if (r == 0) {
        r = ZU_VSCP_DataProc_Msg_Parse(head, body, static_cast<std::uint32_t>(bodyLength), &sender, kMctpVersion, msg);
        if (r == 0) body = nullptr;  // the message holds it now
    }
    std::free(head);
    std::free(body);
    if (r != 0) {
        ZU_DIAG(r);
        if (msg) ZU_VSCP_DataProc_Msg_Destroy(msg);
        return r;
    }

    // A status line needs a status number: without one (or with 0, which
    // would read as success) the reply is malformed.
    std::int32_t kind = 0;
    const char* statusText = nullptr;
    std::uint32_t status = 0;
    ZU_VSCP_DataProc_Msg_GetStartLine(msg, &kind, &statusText);
    if (kind != kMsgResponse || !ReadReplyNumber(statusText, &status) || status == 0) {
        ZU_DIAG(ERR_VSCP_BAD_START_LINE);
        ZU_VSCP_DataProc_Msg_Destroy(msg);
        return ERR_VSCP_BAD_START_LINE;
    }
    reply->returnCode = static_cast<std::int32_t>(status);
    if (status == kStatusNotFound) {
        reply->returnCode = ERR_MCTP_NOT_FOUND;
        ZU_VSCP_DataProc_Msg_Destroy(msg);
        return ERR_MCTP_NOT_FOUND;
    }
    if (status != kStatusOk) {
        ZU_VSCP_DataProc_Msg_Destroy(msg);
        return static_cast<std::int32_t>(status);
    }

    reply->addedDataLength = HeaderNumber(msg, "AddedData-Length");
    reply->returnCode = static_cast<std::int32_t>(HeaderNumber(msg, "Return-Code"));

    HdpList* list = nullptr;
    r = ZU_VSCP_Hdp_ParserPacket(msg->body, msg->bodyLength, &list);
    ZU_VSCP_DataProc_Msg_Destroy(msg);
    if (r != 0) return r;

    std::int32_t n = 0;
    ZU_VSCP_Hdp_GetSegmentNum(list, &n);
    if (n > 0) {
        if (n != reply->resultCount || (reply->resultCount != 0 && !reply->results)) {
            r = ERR_MCTP_MISMATCH;
        } else {
            for (std::int32_t i = 1; i <= n; ++i) {
                const unsigned char* data = nullptr;
                std::uint32_t length = 0;
                ZU_VSCP_Hdp_GetSegment(list, i, &data, &length);
                ArgSegment& slot = reply->results[i - 1];
                std::uint32_t copy = slot.length < length ? slot.length : length;
                if (copy > 0 && slot.data && data) std::memcpy(slot.data, data, copy);
            }
        }
    }
    ZU_VSCP_Hdp_Destroy(list);
    return r;
}

}  // namespace zu::vscp
