#include "sdk/media/exchange/stream_head.h"

#include "ZuDvrNet.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/stream_head_reader.h"

namespace zu {

Recv RecvFull(plat::SocketHandle s, unsigned char* buffer, std::size_t n, const plat::Deadline& deadline) {
    for (std::size_t have = 0; have < n;) {
        std::int32_t length = static_cast<std::int32_t>(n - have);
        if (!Tcp_Recv(s, buffer + have, &length, deadline)) return Recv::TimedOut;
        if (length == 0) return Recv::Closed;
        have += static_cast<std::size_t>(length);
    }
    return Recv::Full;
}

namespace {
constexpr std::int32_t kRefused = -1;

// Exact reads until the reader has decided; how the connection ended if it
// did first.
Recv Feed(plat::SocketHandle s, StreamHeadReader& reader, const plat::Deadline& deadline,
          StreamHeadReader::Step* step) {
    for (*step = StreamHeadReader::Step::More; *step == StreamHeadReader::Step::More;) {
        const std::size_t n = reader.Missing();
        const Recv r = RecvFull(s, reader.Next(), n, deadline);
        if (r != Recv::Full) return r;
        *step = reader.Got(n);
    }
    return Recv::Full;
}
}  // namespace

bool ReadTaskHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    StreamHeadReader reader(StreamHeadReader::Form::Task);
    StreamHeadReader::Step step;
    if (Feed(s, reader, deadline, &step) != Recv::Full || step != StreamHeadReader::Step::Taken) return false;
    *totalLength = reader.TotalLength();
    return true;
}

// Silence is a receive failure; a close or a refusal is -1.
std::int32_t ReadRecordDataHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    StreamHeadReader reader(StreamHeadReader::Form::RecordData);
    StreamHeadReader::Step step;
    const Recv r = Feed(s, reader, deadline, &step);
    if (r == Recv::TimedOut) return ERR_RECEIVE;
    if (r != Recv::Full || step != StreamHeadReader::Step::Taken) return kRefused;
    *totalLength = reader.TotalLength();
    return 0;
}

std::int32_t ReadPictureAnswer(plat::SocketHandle s, const plat::Deadline& deadline) {
    StreamHeadReader reader(StreamHeadReader::Form::Picture);
    StreamHeadReader::Step step;
    return Feed(s, reader, deadline, &step) == Recv::Full && step == StreamHeadReader::Step::Taken ? 0 : kRefused;
}

}  // namespace zu
