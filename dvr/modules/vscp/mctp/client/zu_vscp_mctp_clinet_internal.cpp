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
std::uint32_t HeaderNumber(const char* value) {
    std::uint32_t n = 0;
    if (!value || !ReplyNumber(value, &n)) return 0;
    return n;
}

// What a call uses of a reply's header text, read where it lies (the text
// is cut into NUL-terminated pieces) with the message parser's rules and
// results: lines end at CR LF and stop at the first empty one; the start
// line has two space-separated tokens and the rest; a field line needs a
// ':' after a non-empty name, spaces around name and value do not count.
// The first field of a name is the one used; none: null.
struct ReplyHead {
    bool response = false;
    const char* status = nullptr;
    const char* addedDataLength = nullptr;
    const char* returnCode = nullptr;
};

bool IsVersion(const char* b, const char* e) {
    const std::size_t n = std::strlen(kMctpVersion);
    return static_cast<std::size_t>(e - b) == n && std::memcmp(b, kMctpVersion, n) == 0;
}

bool NameIs(const char* b, const char* e, const char* name) {
    const std::size_t n = std::strlen(name);
    return static_cast<std::size_t>(e - b) == n && std::memcmp(b, name, n) == 0;
}

std::int32_t ReadReplyHead(char* text, ReplyHead* head) {
    *head = ReplyHead{};
    char* p = text;
    auto nextLine = [&p](char** line) {
        if (!*p) return false;
        char* eol = std::strstr(p, "\r\n");
        if (eol == p) return false;
        *line = p;
        if (eol) {
            *eol = '\0';
            p = eol + 2;
        } else {
            p += std::strlen(p);
        }
        return true;
    };
    char* line = nullptr;
    if (!nextLine(&line)) return ERR_VSCP_NO_LINES;

    char* b[3];
    char* e[3];
    char* q = line;
    for (int i = 0; i < 2; ++i) {
        while (*q == ' ') ++q;
        b[i] = q;
        while (*q && *q != ' ') ++q;
        e[i] = q;
    }
    while (*q == ' ') ++q;
    b[2] = q;
    e[2] = q + std::strlen(q);
    const bool request = IsVersion(b[2], e[2]);
    if (!request && !IsVersion(b[0], e[0])) return ERR_VSCP_BAD_START_LINE;
    head->response = !request;
    if (head->response && e[1] > b[1]) {
        *e[1] = '\0';
        head->status = b[1];
    }

    while (nextLine(&line)) {
        char* n = line;
        while (*n == ' ') ++n;
        char* colon = std::strchr(n, ':');
        if (!colon) return ERR_VSCP_BAD_FIELD;
        char* nameEnd = colon;
        while (nameEnd > n && nameEnd[-1] == ' ') --nameEnd;
        if (nameEnd == n) return ERR_VSCP_BAD_FIELD;
        char* v = colon + 1;
        while (*v == ' ') ++v;
        char* valueEnd = v + std::strlen(v);
        while (valueEnd > v && valueEnd[-1] == ' ') --valueEnd;
        const char** slot = NameIs(n, nameEnd, "AddedData-Length") ? &head->addedDataLength
                            : NameIs(n, nameEnd, "Return-Code")    ? &head->returnCode
                                                                   : nullptr;
        if (slot && !*slot && valueEnd > v) {
            *valueEnd = '\0';
            *slot = v;
        } else if (slot && !*slot) {
            *slot = "";  // present without a value: reads as 0, and later ones do not count
        }
    }
    return 0;
}

struct FreeText {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeText>;

struct DestroyList {
    void operator()(HdpList* l) const { ZU_VSCP_Hdp_Destroy(l); }
};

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
    plat::SocketHandle s = plat::kInvalidSocket;
    channel->GetSocket(&s);
    std::int32_t r = 0;
    bool connectFailed = false;
    {
        Registration registered(s);
        char* headText = nullptr;
        char* bodyText = nullptr;
        std::uint32_t headLength = 0;
        std::uint32_t bodyLength = 0;
        // The request is made before the connect, so that both leave in one
        // step.  One that cannot be made meets the connect first, as it
        // always has: a client without a configuration fails there.
        const bool makeable = initialised && (request->argCount == 0 || request->args);
        if (makeable) r = MkPacket(channel, request, &headText, &headLength, &bodyText, &bodyLength);
        Owned<char> head(headText);
        Owned<char> body(bodyText);
        if (!makeable || r != 0) {
            connectFailed = channel->Connect(&to, static_cast<int>(sizeof to)) != 0;
            if (connectFailed) {
                r = -1;
            } else {
                if (!makeable) r = MkPacket(channel, request, &headText, &headLength, &bodyText, &bodyLength);
                std::printf("MkPacket error !\n");
                std::fflush(stdout);
            }
        } else {
            // One write for the whole request: header text and body leave
            // together, whatever the peer's acknowledgement timing.
            const plat::ConstBuffer parts[2] = {{head.get(), headLength}, {body.get(), bodyLength}};
            r = channel->ConnectAndSend(&to, parts, 2);
            connectFailed = r == -1;
            if (r == 0) r = ReadReply(s, &limit, reply, channel->deadline);
            reply->addedDataLength = 0;
        }
    }
    // Closed once the registration is gone: the number may then be another's.
    channel->Close();
    if (connectFailed) {
        std::printf("Connect error :%d!\n", channel->connectError);
        std::fflush(stdout);
    }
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

    // A status line needs a status number: without one (or with 0, which
    // would read as success) the reply is malformed.
    std::uint32_t status = 0;
    if (!parts.response || !ReplyNumber(parts.status, &status) || status == 0) {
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

    reply->addedDataLength = HeaderNumber(parts.addedDataLength);
    reply->returnCode = static_cast<std::int32_t>(HeaderNumber(parts.returnCode));
    const unsigned char* bodyData = body.get();
    const auto bodySize = bodyData ? static_cast<std::uint32_t>(bodyLength) : 0u;

    // The announced count is checked before any segment is copied.
    std::int32_t n = 0;
    r = ZU_VSCP_Hdp_CountSegments(bodyData, bodySize, &n);
    if (r != 0) return r;
    if (n <= 0) return 0;
    if (n != reply->resultCount || (reply->resultCount != 0 && !reply->results)) return ERR_MCTP_MISMATCH;

    HdpList* parsed = nullptr;
    r = ZU_VSCP_Hdp_ParserPacket(bodyData, bodySize, &parsed);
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
