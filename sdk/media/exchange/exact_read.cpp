/*
 * Reads an exact number of bytes from a connection that may deliver them in parts. Both ReadExact
 * forms wrap their own receive call and share the loop in ReadWith.
 */
#include "sdk/media/exchange/exact_read.h"

#include "platform/thread.h"
#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/tcp_io.h"

namespace zu {

namespace {
// receive(into, &length): one wait, then what has come (length 0: the peer
// has closed); false when nothing came in time or the read failed.
template <typename Receive>
ReadEnd ReadWith(Receive receive, unsigned char* into, std::size_t n, ReadRule& rule) {
    // Counts empty reads over the whole call; data arriving in between does not reset it.
    int empty = 0;
    for (std::size_t have = 0; have < n;) {
        // A negative readsLeft means no limit. A positive one is used up by empty reads too and,
        // as rule is a reference, carries over to the caller's next read: with 3 left, a fourth
        // receive is not tried.
        if (rule.readsLeft == 0) return ReadEnd::TimedOut;
        if (rule.readsLeft > 0) --rule.readsLeft;
        std::int32_t length = static_cast<std::int32_t>(n - have);
        if (!receive(into + have, &length)) return ReadEnd::TimedOut;
        if (length == 0) {
            if (rule.emptyPauseMs > 0) plat::SleepMs(rule.emptyPauseMs);
            if (++empty >= rule.closedAfter) return ReadEnd::Closed;
            continue;
        }
        have += static_cast<std::size_t>(length);
    }
    return ReadEnd::Full;
}
}  // namespace

ReadEnd ReadExact(DevSocket& connection, unsigned char* into, std::size_t n, ReadRule& rule) {
    auto receive = [&](unsigned char* at, std::int32_t* length) {
        return connection.Receive(at, length, rule.waitSeconds);
    };
    return ReadWith(receive, into, n, rule);
}

ReadEnd ReadExact(plat::SocketHandle s, unsigned char* into, std::size_t n, ReadRule& rule,
                  const plat::Deadline& deadline) {
    auto receive = [&](unsigned char* at, std::int32_t* length) {
        return Tcp_Recv(s, at, length, deadline, rule.waitSeconds * 1000);
    };
    return ReadWith(receive, into, n, rule);
}

}  // namespace zu
