#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/transfer/zu_socket.h"
#include "dvr/modules/vscp/zu_vscp_numbers.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {
namespace {

// The registry: a circular list around a fixed head.  The lock is made on
// first use and never destroyed, so it stays usable however the clients of
// the process initialise and de-initialise.
TransferBuffer g_head = {&g_head, &g_head, plat::kInvalidSocket, 0, 0, nullptr, false};
std::atomic<int> g_users{0};
constexpr std::uint32_t kWholeBodyBytes = 1u << 20;

OsCriticalSection& RegistryLock() {
    static OsCriticalSection* lock = new OsCriticalSection();
    return *lock;
}

struct Guard {
    Guard() { RegistryLock().Enter(); }
    ~Guard() { RegistryLock().Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

TransferBuffer* FindLocked(plat::SocketHandle s) {
    for (TransferBuffer* e = g_head.next; e != &g_head; e = e->next)
        if (e->socket == s) return e;
    return nullptr;
}

TransferBuffer* Find(plat::SocketHandle s) {
    Guard g;
    return FindLocked(s);
}

// Offset of the first CR LF CR LF within n bytes, or -1.
long FindBlankLine(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i + 4 <= n; ++i)
        if (p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n') return static_cast<long>(i);
    return -1;
}

// Drops the first n held bytes, keeping the rest at the front.
void ConsumeHeld(TransferBuffer* e, std::uint32_t n) {
    std::memmove(e->data, e->data + n, e->held - n);
    std::memset(e->data + (e->held - n), 0, n);
    e->held -= n;
}

// "Content-Length", then the first ':' after it, spaces, a signed decimal
// number.  No ':' after the name: no body.
std::int32_t ContentLength(const char* header) {
    const char* p = std::strstr(header, "Content-Length");
    if (!p) return 0;
    p = std::strchr(p + 14, ':');
    if (!p) return 0;
    ++p;
    while (*p == ' ') ++p;
    std::int32_t n = 0;
    ReadDecimal32(p, &n);
    return n;
}

struct FreeBytes {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Owned = std::unique_ptr<unsigned char, FreeBytes>;

std::int32_t RecvFailure(plat::IoOutcome o) {
    return o == plat::IoOutcome::TimedOut ? ERR_VSCP_RECV_TIMEOUT : ERR_VSCP_RECV_FAILED;
}

// The header text, from the held bytes and then the source, through its
// blank line.  *length is the text in head, *headerEnd the offset just after
// the blank line, *received the bytes that came from the source.
std::int32_t ReadHeader(TransferBuffer* e, ByteSource& source, unsigned char* head,
                        std::uint32_t* length, std::uint32_t* headerEnd, std::uint32_t* received) {
    std::uint32_t& got = *received;
    std::uint32_t& have = *length;
    got = have = 0;
    // Held bytes first: a whole header when they hold one, else a start.
    if (e->held > 0) {
        std::uint32_t window = e->held < kHeaderTextRoom ? e->held : kHeaderTextRoom;
        long blank = FindBlankLine(e->data, window);
        std::uint32_t take = blank >= 0 ? static_cast<std::uint32_t>(blank) + 4 : window;
        std::memcpy(head, e->data, take);
        have = take;
        if (blank < 0) got = take;
        ConsumeHeld(e, take);
    }
    std::uint32_t searchFrom = 0;
    for (;;) {
        long blank = FindBlankLine(head + searchFrom, have - searchFrom);
        if (blank >= 0) {
            *headerEnd = static_cast<std::uint32_t>(blank) + searchFrom + 4;
            return 0;
        }
        // A blank line split by a read starts among the last three bytes.
        std::uint32_t tail = have >= 3 ? have - 3 : 0;
        searchFrom = have;
        for (std::uint32_t i = tail; i < have; ++i)
            if (head[i] == '\r') {
                searchFrom = i;
                break;
            }
        if (got >= kHeaderTextRoom || have >= kHeaderTextRoom) {
            VscpTrace("TRANS", 2, "header longer than %u bytes\n", kHeaderTextRoom);
            return ERR_VSCP_HEADER_TOO_LONG;
        }
        // Never ask for more than the holding buffer can keep: whatever a read
        // brings past the blank line must fit there, however the peer's
        // writes were cut into segments.
        std::uint32_t ask = kHeaderTextRoom - have;
        std::uint32_t holdRoom = e->capacity - e->held;
        if (ask > holdRoom) ask = holdRoom;
        if (ask == 0) ask = 1;
        std::size_t n = 0;
        plat::IoOutcome o = source.Some(head + have, ask, &n);
        if (o != plat::IoOutcome::Done) {
            VscpTrace("TRANS", 2, "header read ended after %u bytes\n", have);
            return RecvFailure(o);
        }
        have += static_cast<std::uint32_t>(n);
        got += static_cast<std::uint32_t>(n);
        VscpTrace("TRANS", 8, "header read %u bytes\n", static_cast<unsigned>(n));
    }
}

// What the header's reads brought beyond the blank line goes back to the
// holding buffer, ahead of anything still held there.
std::int32_t HoldRest(TransferBuffer* e, unsigned char* head, std::uint32_t length, std::uint32_t headerEnd) {
    std::uint32_t extra = length - headerEnd;
    if (extra == 0) return 0;
    if (extra > e->capacity - e->held) {
        VscpTrace("TRANS", 2, "%u bytes after the header do not fit %u\n", extra, e->capacity - e->held);
        return ERR_VSCP_HOLD_OVERFLOW;
    }
    std::memmove(e->data + extra, e->data, e->held);
    std::memcpy(e->data, head + headerEnd, extra);
    e->held += extra;
    std::memset(head + headerEnd, 0, extra);
    return 0;
}

// The body: held bytes first, then the source.  Its buffer has its exact
// size at once up to kWholeBodyBytes; beyond that it grows with the bytes
// that really arrive, so that a length the peer does not send costs no memory.
std::int32_t ReadBody(TransferBuffer* e, ByteSource& source, std::uint32_t want, Owned* out) {
    std::uint32_t got = e->held < want ? e->held : want;
    std::uint32_t room = want < kWholeBodyBytes ? want : kWholeBodyBytes;
    if (room < got) room = got;
    Owned data(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(room) + 1)));
    if (!data) return ERR_VSCP_NO_MEMORY;
    std::memcpy(data.get(), e->data, got);
    ConsumeHeld(e, got);
    for (;;) {
        std::int32_t r = ZU_SOCKET_RecvFrom(source, data.get() + got, static_cast<std::int32_t>(room - got));
        if (r != 0) return r;
        if (room == want) break;
        got = room;
        room = want - room > room ? room * 2 : want;
        auto* grown = static_cast<unsigned char*>(std::realloc(data.get(), static_cast<std::size_t>(room) + 1));
        if (!grown) return ERR_VSCP_NO_MEMORY;
        data.release();
        data.reset(grown);
    }
    data.get()[want] = 0;
    *out = std::move(data);
    return 0;
}

}  // namespace

std::int32_t ZU_VSCP_Transfer_Init() {
    RegistryLock();
    ++g_users;
    return 0;
}

std::int32_t ZU_VSCP_Transfer_Deinit() {
    --g_users;
    return 0;
}

namespace {

void LinkLocked(TransferBuffer* e, plat::SocketHandle s, unsigned char* data, std::uint32_t capacity, bool callers) {
    e->socket = s;
    e->capacity = capacity;
    e->held = 0;
    e->data = data;
    e->callers = callers;
    e->next = g_head.next;
    e->previous = &g_head;
    g_head.next->previous = e;
    g_head.next = e;
}

}  // namespace

std::int32_t ZU_VSCP_Transfer_AddSocket(plat::SocketHandle s, std::uint32_t capacity) {
    if (s == plat::kInvalidSocket || capacity == 0) return ERR_VSCP_NULL_ARG;
    if (static_cast<std::uint64_t>(capacity) + sizeof(TransferBuffer) > static_cast<std::uint64_t>(SIZE_MAX))
        return ERR_VSCP_NO_MEMORY;
    // Allocated before the lock is taken, so that no other call waits on it.
    void* block = std::malloc(sizeof(TransferBuffer) + capacity);
    if (!block) return ERR_VSCP_NO_MEMORY;
    auto* e = static_cast<TransferBuffer*>(block);
    {
        Guard g;
        if (!FindLocked(s)) {
            LinkLocked(e, s, static_cast<unsigned char*>(block) + sizeof(TransferBuffer), capacity, false);
            return 0;
        }
    }
    std::free(block);
    return ERR_VSCP_SOCKET_EXISTS;
}

std::int32_t ZU_VSCP_Transfer_AddSocketIn(plat::SocketHandle s, TransferBuffer* entry, unsigned char* storage,
                                          std::uint32_t capacity) {
    if (s == plat::kInvalidSocket || !entry || !storage || capacity == 0) return ERR_VSCP_NULL_ARG;
    Guard g;
    if (FindLocked(s)) return ERR_VSCP_SOCKET_EXISTS;
    LinkLocked(entry, s, storage, capacity, true);
    return 0;
}

std::int32_t ZU_VSCP_Transfer_DelSocket(plat::SocketHandle s) {
    TransferBuffer* e;
    {
        Guard g;
        e = FindLocked(s);
        if (!e) return ERR_VSCP_SOCKET_UNKNOWN;
        e->previous->next = e->next;
        e->next->previous = e->previous;
    }
    if (!e->callers) std::free(e);
    return 0;
}

std::int32_t ZU_VSCP_Transfer_HeldBytes(plat::SocketHandle s) {
    Guard g;
    TransferBuffer* e = FindLocked(s);
    return e ? static_cast<std::int32_t>(e->held) : -1;
}

std::int32_t ZU_VSCP_Transfer_Receive(plat::SocketHandle s, const WaitLimit* limit, char** headerText,
                                      unsigned char** body, std::int32_t* bodyLength, plat::SockAddrV4* sender,
                                      const plat::Deadline& deadline, std::uint32_t maxBody) {
    if (s == plat::kInvalidSocket || !headerText || !body || !bodyLength) return ERR_VSCP_NULL_ARG;
    *headerText = nullptr;
    *body = nullptr;
    *bodyLength = 0;
    if (sender) std::memset(sender, 0, sizeof *sender);

    TransferBuffer* e = Find(s);
    if (!e) return ERR_VSCP_SOCKET_UNKNOWN;
    const long waitMs = LimitMs(limit);
    if (waitMs == kRefusedLimit) return ERR_VSCP_RECV_FAILED;
    SocketSource source(s, waitMs, deadline);
    return ZU_VSCP_Transfer_ReceiveFrom(e, source, headerText, body, bodyLength, maxBody);
}

std::int32_t ZU_VSCP_Transfer_ReceiveFrom(TransferBuffer* e, ByteSource& source, char** headerText,
                                          unsigned char** body, std::int32_t* bodyLength, std::uint32_t maxBody) {
    *headerText = nullptr;
    *body = nullptr;
    *bodyLength = 0;
    // Read on the stack; the caller gets a copy of just the text.
    unsigned char room[kHeaderTextRoom + 1];
    std::uint32_t length = 0, headerEnd = 0, received = 0;
    std::int32_t r = ReadHeader(e, source, room, &length, &headerEnd, &received);
    if (r == 0 && received != 0) r = HoldRest(e, room, length, headerEnd);
    if (r != 0) return r;
    room[headerEnd] = 0;
    Owned head(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(headerEnd) + 1)));
    if (!head) return ERR_VSCP_NO_MEMORY;
    std::memcpy(head.get(), room, static_cast<std::size_t>(headerEnd) + 1);

    const std::int32_t contentLength = ContentLength(reinterpret_cast<char*>(head.get()));
    if (contentLength > 0 && static_cast<std::uint32_t>(contentLength) > maxBody) {
        VscpTrace("TRANS", 2, "body of %d bytes, more than the %u the call can use\n", contentLength, maxBody);
        return ERR_VSCP_HOLD_OVERFLOW;
    }
    Owned data;
    if (contentLength > 0) {
        r = ReadBody(e, source, static_cast<std::uint32_t>(contentLength), &data);
        if (r != 0) return r;
        *bodyLength = contentLength;
    }
    *headerText = reinterpret_cast<char*>(head.release());
    *body = data.release();
    return 0;
}

}  // namespace zu::vscp
