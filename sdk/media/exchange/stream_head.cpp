#include "sdk/media/exchange/stream_head.h"

#include "ZuDvrNet.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::size_t kSizeField = 4;
constexpr std::size_t kPictureAnswerLimit = 10240;
constexpr std::int32_t kRefused = -1;
}  // namespace

Recv RecvFull(plat::SocketHandle s, unsigned char* buffer, std::size_t n, const plat::Deadline& deadline) {
    for (std::size_t have = 0; have < n;) {
        std::int32_t length = static_cast<std::int32_t>(n - have);
        if (!Tcp_Recv(s, buffer + have, &length, deadline)) return Recv::TimedOut;
        if (length == 0) return Recv::Closed;
        have += static_cast<std::size_t>(length);
    }
    return Recv::Full;
}

bool ReadTaskHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    unsigned char head[kRespHeadSize];
    if (RecvFull(s, head, sizeof head, deadline) != Recv::Full) return false;
    const RespHead h = ReadRespHead(head);
    if (h.errorcode != 0 || h.packSize <= kRespHeadSize) return false;
    unsigned char size[kSizeField];
    if (RecvFull(s, size, sizeof size, deadline) != Recv::Full) return false;
    *totalLength = GetLE32(size);
    return true;
}

namespace {
// A record-data read: silence is a receive failure, a close a refusal.
std::int32_t RecordDataRead(plat::SocketHandle s, unsigned char* into, std::size_t n, const plat::Deadline& deadline) {
    switch (RecvFull(s, into, n, deadline)) {
    case Recv::Full:
        return 0;
    case Recv::TimedOut:
        return ERR_RECEIVE;
    case Recv::Closed:
        break;
    }
    return kRefused;
}
}  // namespace

std::int32_t ReadRecordDataHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    unsigned char head[kRespHeadSize];
    if (std::int32_t r = RecordDataRead(s, head, sizeof head, deadline)) return r;
    if (ReadRespHead(head).errorcode != 0) return kRefused;
    unsigned char size[kSizeField];
    if (std::int32_t r = RecordDataRead(s, size, sizeof size, deadline)) return r;
    *totalLength = GetLE32(size);
    return 0;
}

std::int32_t ReadPictureAnswer(plat::SocketHandle s, const plat::Deadline& deadline) {
    unsigned char answer[kPictureAnswerLimit];
    if (RecvFull(s, answer, kRespHeadSize, deadline) != Recv::Full) return kRefused;
    const RespHead h = ReadRespHead(answer);
    if (h.errorcode != 0 || h.packSize > kPictureAnswerLimit) return kRefused;
    if (h.packSize > kRespHeadSize &&
        RecvFull(s, answer + kRespHeadSize, h.packSize - kRespHeadSize, deadline) != Recv::Full)
        return kRefused;
    return 0;
}

}  // namespace zu
