// The one exact-length read of the binary protocol, with its wait rule.
// Every answer that must come whole (a head, a block, a size field, a body
// that is read and dropped) is read through it; the stream loops that pass
// on what has come are not.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/deadline.h"
#include "platform/net.h"

namespace zu {

class DevSocket;

// How a read waits.  Each wait for more bytes lasts at most waitSeconds, and
// never past the connection's deadline.  A read that brings nothing means
// the peer has closed; after such a read the reader pauses emptyPauseMs,
// and the closedAfter-th one ends the read.  readsLeft bounds the reads of
// a whole answer and is spent across the reads that share the rule (-1: no
// bound).
struct ReadRule {
    long waitSeconds;
    int closedAfter = 1;
    std::uint32_t emptyPauseMs = 0;
    int readsLeft = -1;
};

enum class ReadEnd { Full, TimedOut, Closed };

// Reads exactly n bytes into into.  TimedOut when a wait ran out, a read
// failed or the reads were spent; Closed when the peer closed first.
ReadEnd ReadExact(DevSocket& connection, unsigned char* into, std::size_t n, ReadRule& rule);
// The same on a socket of Tcp_Connect, within deadline.
ReadEnd ReadExact(plat::SocketHandle s, unsigned char* into, std::size_t n, ReadRule& rule,
                  const plat::Deadline& deadline);

}  // namespace zu
