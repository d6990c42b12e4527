/*
 * Carries out one remote call: the request is built whole in a reusable room, sent in the same
 * step as the connect, and the reply is read back into the caller's records. Building runs in two
 * passes, first measuring head and body, then writing exactly that many bytes. The room, the
 * sequence number and the configuration are shared by successive calls without a lock. Init must
 * come before a call can succeed, and the channel is closed before the call returns.
 */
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
#include "dvr/modules/vscp/transfer/zu_socket.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"
#include "dvr/modules/vscp/zu_vscp_numbers.h"

namespace zu::vscp {
namespace {

constexpr const char* kDiagPath = "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.cpp";
struct FreeText {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeText>;

// A request's texts are appended where they go, nothing formatted.
struct Appender {
    // Nothing checks the space left at p: the room must already have been sized for all that is
    // put.
    char* p;
    void Put(const char* text, std::size_t n) {
        std::memcpy(p, text, n);
        p += n;
    }
    // Takes the character arrays above; N - 1 drops their final zero byte.
    template <std::size_t N>
    void Put(const char (&text)[N]) {
        Put(text, N - 1);
    }
};

constexpr char kStart[] = "REMOTE ";
constexpr char kSeqField[] = "\r\nCSeq:";
constexpr char kFixedFields[] = "\r\nAccept:text/HDP\r\nContent-Type:text/HDP\r\nFunc-Version:";
constexpr char kLengthField[] = "\r\nContent-Length:";
constexpr char kHeadEnd[] = "\r\n\r\n";
// A room grown past this for one large request is not kept for the next.
constexpr std::size_t kKeptRoomBytes = 64 * 1024;

}  // namespace

std::uint32_t ReplyBodyBound(const RemoteReply* reply) {
    // Summed in 64 bits so that large slots cannot wrap, then capped to what a signed 32-bit body
    // length can hold. Two slots of 100 and 400 bytes give 65536 + 500 = 66036.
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
    // The configuration is copied, then mode and keepConnection are forced to 0 whatever valid
    // values the caller passed.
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
    // The same limit serves the channel and the waits for the reply; the deadline set next spans
    // them all.
    const WaitLimit limit{config.timeout.seconds, config.timeout.microseconds};
    channel->Open(plat::kInvalidSocket, &limit);
    channel->deadline = plat::Deadline::InMs(static_cast<std::uint32_t>(kConnectTimeoutMs) + ZU_CALL_BOUND_MS);

    plat::SockAddrV4 to = plat::MakeAddr(config.addressNbo, config.port);
    // The request is made before the connect, so that both leave in one
    // step.  One that cannot be made meets the connect first, as it always
    // has: a client without a configuration fails there.
    const bool makeable = initialised && (request->argCount == 0 || request->args);
    std::uint32_t length = 0;
    std::int32_t r = makeable ? MakeRequest(request, &length) : ERR_MCTP_NOT_READY;
    bool connectFailed = false;
    if (r != 0) {
        connectFailed = channel->Connect(&to, static_cast<int>(sizeof to)) != 0;
        if (connectFailed) {
            r = -1;
        } else {
            // Run after the connect only to get the real code: ERR_MCTP_NOT_READY without Init,
            // ERR_VSCP_NULL_ARG for missing args. A request that was makeable but failed keeps its
            // first code.
            if (!makeable) r = MakeRequest(request, &length);
            std::printf("MkPacket error !\n");
            std::fflush(stdout);
        }
    } else {
        // One write for the whole request, whatever the peer's
        // acknowledgement timing.
        const plat::ConstBuffer whole{room_.get(), length};
        r = channel->ConnectAndSend(&to, &whole, 1);
        // The result -1 stands for a failed connect; other non-zero codes are returned without the
        // connect message.
        connectFailed = r == -1;
        if (r == 0) r = ReadReply(channel->socket, &limit, reply, channel->deadline);
        reply->addedDataLength = 0;
    }
    channel->Close();
    // Pointer and size must be cleared together: a stale size would make the next MakeRequest skip
    // the allocation and write through null.
    if (roomSize_ > kKeptRoomBytes) {
        room_.reset();
        roomSize_ = 0;
    }
    if (connectFailed) {
        std::printf("Connect error :%d!\n", channel->connectError);
        std::fflush(stdout);
    }
    return r;
}

std::int32_t MctpClientInternal::MakeRequest(const RemoteRequest* request, std::uint32_t* length) {
    *length = 0;
    if (!initialised) {
        ZU_DIAG(ERR_MCTP_NOT_READY);
        return ERR_MCTP_NOT_READY;
    }
    if (request->argCount > 0 && !request->args) return ERR_VSCP_NULL_ARG;
    // The body's segments are the argument blocks in place.
    constexpr std::uint32_t kInPlace = 16;
    // Up to 16 blocks need no allocation; pieces points at whichever array is in use.
    HdpPiece few[kInPlace];
    std::unique_ptr<HdpPiece[]> many;
    HdpPiece* pieces = few;
    if (request->argCount > kInPlace) {
        many.reset(new (std::nothrow) HdpPiece[request->argCount]);
        if (!many) return ERR_VSCP_NO_MEMORY;
        pieces = many.get();
    }
    // Only pointers and lengths are taken, so the caller's blocks must stay unchanged until
    // WritePieces has copied them.
    for (std::uint32_t i = 0; i < request->argCount; ++i) pieces[i] = {request->args[i].data, request->args[i].length};
    std::uint32_t bodyLength = 0;
    std::int32_t r = ZU_VSCP_Hdp_PiecesSize(pieces, request->argCount, &bodyLength);
    if (r != 0) return r;

    // The header text: the start line, then the fields in this order, then
    // the blank line, as a message record would give them.
    const void* nul = std::memchr(request->funcName, 0, sizeof request->funcName);
    const std::size_t nameLength =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - request->funcName) : sizeof request->funcName;
    const std::size_t versionLength = std::strlen(kMctpVersion);
    const std::uint32_t sequence = cseq + 1;
    // The terms must match the Put calls below one for one, since they alone size the room. Each -
    // 1 leaves out an array's zero byte, and the lone + 1 is the space after the name. For "Ping"
    // with sequence 1, the part through the CSeq value takes 7 + 4 + 1 + 8 + 7 + 1 = 28 bytes.
    const std::size_t headLength = sizeof kStart - 1 + nameLength + 1 + versionLength + sizeof kSeqField - 1 +
                                   DecimalLength(sequence) + sizeof kFixedFields - 1 +
                                   PrefixedHexLength(request->funcVersion) + sizeof kLengthField - 1 +
                                   DecimalLength(bodyLength) + sizeof kHeadEnd - 1;
    if (headLength >= kMessageTextRoom) {
        ZU_DIAG(ERR_VSCP_TEXT_TOO_LONG);
        return ERR_VSCP_TEXT_TOO_LONG;
    }
    const std::size_t total = headLength + bodyLength;
    // The room grows but is not shrunk here; its old contents need no copying because each request
    // is written from the start.
    if (total > roomSize_) {
        room_.reset(new (std::nothrow) char[total]);
        roomSize_ = room_ ? total : 0;
        if (!room_) {
            ZU_DIAG(ERR_VSCP_NO_MEMORY);
            return ERR_VSCP_NO_MEMORY;
        }
    }
    // Advanced after the last failure exit, so a request that cannot be made uses up no number.
    ++cseq;
    Appender a{room_.get()};
    a.Put(kStart);
    a.Put(request->funcName, nameLength);
    a.Put(" ", 1);
    a.Put(kMctpVersion, versionLength);
    a.Put(kSeqField);
    a.p = WriteDecimal(a.p, sequence);
    a.Put(kFixedFields);
    a.p = WritePrefixedHex(a.p, request->funcVersion);
    a.Put(kLengthField);
    a.p = WriteDecimal(a.p, bodyLength);
    a.Put(kHeadEnd);
    // a.p now stands headLength bytes into the room, leaving exactly the bodyLength bytes that
    // PiecesSize announced.
    ZU_VSCP_Hdp_WritePieces(pieces, request->argCount, a.p);
    *length = static_cast<std::uint32_t>(total);
    return 0;
}

std::int32_t MctpClientInternal::ReadReply(plat::SocketHandle s, const WaitLimit* limit, RemoteReply* reply,
                                           const plat::Deadline& deadline) {
    const long waitMs = LimitMs(limit);
    if (waitMs == kRefusedLimit) {
        ZU_DIAG(ERR_VSCP_RECV_FAILED);
        return ERR_VSCP_RECV_FAILED;
    }
    // The call's socket is its own: its holding buffer lives in this frame,
    // known to no one else, so the reply is framed without the registry.
    unsigned char hold[kCallHoldingBytes];
    TransferBuffer entry{};
    entry.socket = s;
    entry.capacity = sizeof hold;
    entry.data = hold;
    entry.callers = true;
    SocketSource source(s, waitMs, deadline);
    char* headText = nullptr;
    unsigned char* bodyBytes = nullptr;
    std::int32_t bodyLength = 0;
    std::int32_t r =
        ZU_VSCP_Transfer_ReceiveFrom(&entry, source, &headText, &bodyBytes, &bodyLength, ReplyBodyBound(reply));
    // Both buffers get an owner before r is looked at, so every return below frees them.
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
    // Without a body the length passed on is 0, whatever bodyLength holds.
    return TakeReplyBody(parts, body.get(), body ? static_cast<std::uint32_t>(bodyLength) : 0u, reply);
}

}  // namespace zu::vscp
