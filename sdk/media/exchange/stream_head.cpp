#include "sdk/media/exchange/stream_head.h"

#include "ZuDvrNet.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::size_t kSizeField = 4;
constexpr std::size_t kPictureAnswerLimit = 10240;
constexpr std::int32_t kRefused = -1;

// Every piece of a head waits as a stream's reads do.
ReadEnd ReadWhole(plat::SocketHandle s, unsigned char* into, std::size_t n, const plat::Deadline& deadline) {
    ReadRule rule{kTcpWaitSeconds};
    return ReadExact(s, into, n, rule, deadline);
}
}  // namespace

bool ReadTaskHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    unsigned char head[kRespHeadSize];
    if (ReadWhole(s, head, sizeof head, deadline) != ReadEnd::Full) return false;
    const RespHead h = ReadRespHead(head);
    if (h.errorcode != 0 || h.packSize <= kRespHeadSize) return false;
    unsigned char size[kSizeField];
    if (ReadWhole(s, size, sizeof size, deadline) != ReadEnd::Full) return false;
    *totalLength = GetLE32(size);
    return true;
}

namespace {
// A record-data read: silence is a receive failure, a close a refusal.
std::int32_t RecordDataRead(plat::SocketHandle s, unsigned char* into, std::size_t n, const plat::Deadline& deadline) {
    switch (ReadWhole(s, into, n, deadline)) {
    case ReadEnd::Full:
        return 0;
    case ReadEnd::TimedOut:
        return ERR_RECEIVE;
    case ReadEnd::Closed:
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
    if (ReadWhole(s, answer, kRespHeadSize, deadline) != ReadEnd::Full) return kRefused;
    const RespHead h = ReadRespHead(answer);
    if (h.errorcode != 0 || h.packSize > kPictureAnswerLimit) return kRefused;
    if (h.packSize > kRespHeadSize &&
        ReadWhole(s, answer + kRespHeadSize, h.packSize - kRespHeadSize, deadline) != ReadEnd::Full)
        return kRefused;
    return 0;
}

}  // namespace zu
