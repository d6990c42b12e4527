#include "sdk/media/exchange/stream_head.h"

#include "ZuDvrNet.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/stream_head_reader.h"

namespace zu {

namespace {
constexpr std::int32_t kRefused = -1;

// Exact reads of what the reader asks for, every piece waiting as a
// stream's reads do, until it has decided; how the connection ended if it
// did first.
ReadEnd Feed(plat::SocketHandle s, StreamHeadReader& reader, const plat::Deadline& deadline,
             StreamHeadReader::Step* step) {
    ReadRule rule{kTcpWaitSeconds};
    for (*step = StreamHeadReader::Step::More; *step == StreamHeadReader::Step::More;) {
        const std::size_t n = reader.Missing();
        const ReadEnd r = ReadExact(s, reader.Next(), n, rule, deadline);
        if (r != ReadEnd::Full) return r;
        *step = reader.Got(n);
    }
    return ReadEnd::Full;
}
}  // namespace

bool ReadTaskHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    StreamHeadReader reader(StreamHeadReader::Form::Task);
    StreamHeadReader::Step step;
    if (Feed(s, reader, deadline, &step) != ReadEnd::Full || step != StreamHeadReader::Step::Taken) return false;
    *totalLength = reader.TotalLength();
    return true;
}

// Silence is a receive failure; a close or a refusal is -1.
std::int32_t ReadRecordDataHead(plat::SocketHandle s, std::uint32_t* totalLength, const plat::Deadline& deadline) {
    StreamHeadReader reader(StreamHeadReader::Form::RecordData);
    StreamHeadReader::Step step;
    const ReadEnd r = Feed(s, reader, deadline, &step);
    if (r == ReadEnd::TimedOut) return ERR_RECEIVE;
    if (r != ReadEnd::Full || step != StreamHeadReader::Step::Taken) return kRefused;
    *totalLength = reader.TotalLength();
    return 0;
}

std::int32_t ReadPictureAnswer(plat::SocketHandle s, const plat::Deadline& deadline) {
    StreamHeadReader reader(StreamHeadReader::Form::Picture);
    StreamHeadReader::Step step;
    return Feed(s, reader, deadline, &step) == ReadEnd::Full && step == StreamHeadReader::Step::Taken ? 0 : kRefused;
}

}  // namespace zu
