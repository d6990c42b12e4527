#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/transfer/zu_socket.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {
namespace {

// The registry: a circular list around a fixed head.  The lock is made on
// first use and never destroyed, so it stays usable however the clients of
// the process initialise and de-initialise.
TransferBuffer g_head = {&g_head, &g_head, plat::kInvalidSocket, 0, 0, nullptr};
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
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) return v > 0 ? -1 : 0;
    return v > INT_MAX ? INT_MAX : static_cast<std::int32_t>(v);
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

std::int32_t ZU_VSCP_Transfer_AddSocket(plat::SocketHandle s, std::uint32_t capacity) {
    if (s == plat::kInvalidSocket || capacity == 0) return ERR_VSCP_NULL_ARG;
    Guard g;
    if (FindLocked(s)) return ERR_VSCP_SOCKET_EXISTS;
    if (static_cast<std::uint64_t>(capacity) + sizeof(TransferBuffer) > static_cast<std::uint64_t>(SIZE_MAX))
        return ERR_VSCP_NO_MEMORY;
    void* block = std::calloc(1, sizeof(TransferBuffer) + capacity);
    if (!block) return ERR_VSCP_NO_MEMORY;
    auto* e = static_cast<TransferBuffer*>(block);
    e->socket = s;
    e->capacity = capacity;
    e->held = 0;
    e->data = static_cast<unsigned char*>(block) + sizeof(TransferBuffer);
    e->next = g_head.next;
    e->previous = &g_head;
    g_head.next->previous = e;
    g_head.next = e;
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
    std::free(e);
    return 0;
}

std::int32_t ZU_VSCP_Transfer_HeldBytes(plat::SocketHandle s) {
    Guard g;
    TransferBuffer* e = FindLocked(s);
    return e ? static_cast<std::int32_t>(e->held) : -1;
}

std::int32_t ZU_VSCP_Transfer_Receive(plat::SocketHandle s, const WaitLimit* limit, char** headerText,
                                      unsigned char** body, std::int32_t* bodyLength, plat::SockAddrV4* sender) {
    if (s == plat::kInvalidSocket || !headerText || !body || !bodyLength) return ERR_VSCP_NULL_ARG;
    *headerText = nullptr;
    *body = nullptr;
    *bodyLength = 0;
    if (sender) std::memset(sender, 0, sizeof *sender);

    TransferBuffer* e = Find(s);
    if (!e) return ERR_VSCP_SOCKET_UNKNOWN;

    auto* head = static_cast<unsigned char*>(std::calloc(1, kHeaderTextRoom + 1));
    if (!head) return ERR_VSCP_NO_MEMORY;
    std::uint32_t received = 0;  // bytes read from the socket into head
    std::uint32_t length = 0;    // text in head

    // Held bytes first: a whole header when they hold one, else a start.
    if (e->held > 0) {
        std::uint32_t window = e->held < kHeaderTextRoom ? e->held : kHeaderTextRoom;
        long blank = FindBlankLine(e->data, window);
        std::uint32_t take = blank >= 0 ? static_cast<std::uint32_t>(blank) + 4 : window;
        std::memcpy(head, e->data, take);
        length = take;
        if (blank < 0) received = take;
        ConsumeHeld(e, take);
    }

    std::uint32_t searchFrom = 0;
    long blank;
    for (;;) {
        blank = FindBlankLine(head + searchFrom, length - searchFrom);
        if (blank >= 0) {
            blank += static_cast<long>(searchFrom);
            break;
        }
        // A blank line split by a read starts among the last three bytes.
        std::uint32_t tail = length >= 3 ? length - 3 : 0;
        searchFrom = length;
        for (std::uint32_t i = tail; i < length; ++i)
            if (head[i] == '\r') {
                searchFrom = i;
                break;
            }
        if (received >= kHeaderTextRoom || length >= kHeaderTextRoom) {
            VscpTrace("TRANS", 2, "header longer than %u bytes\n", kHeaderTextRoom);
            std::free(head);
            return ERR_VSCP_HEADER_TOO_LONG;
        }
        if (LimitApplies(limit)) {
            int w = WaitWithLimit(s, *limit, plat::WaitMode::Read);
            if (w <= 0) {
                VscpTrace("TRANS", 2, "header wait %s\n", w == 0 ? "ran out" : "failed");
                std::free(head);
                return w == 0 ? ERR_VSCP_RECV_TIMEOUT : ERR_VSCP_RECV_FAILED;
            }
        }
        // Never ask for more than the holding buffer can keep: whatever a read
        // brings past the blank line must fit there, however the peer's
        // writes were cut into segments.
        std::uint32_t ask = kHeaderTextRoom - length;
        std::uint32_t holdRoom = e->capacity - e->held;
        if (ask > holdRoom) ask = holdRoom;
        if (ask == 0) ask = 1;
        long n = plat::Recv(s, head + length, ask);
        if (n <= 0) {
            VscpTrace("TRANS", 2, "header read ended: %ld\n", n);
            std::free(head);
            return ERR_VSCP_RECV_FAILED;
        }
        length += static_cast<std::uint32_t>(n);
        received += static_cast<std::uint32_t>(n);
        VscpTrace("TRANS", 8, "header read %ld bytes\n", n);
    }

    // What the reads brought beyond the blank line goes back to the holding
    // buffer, ahead of anything still held there.
    std::uint32_t headerEnd = static_cast<std::uint32_t>(blank) + 4;
    std::uint32_t extra = length - headerEnd;
    if (received != 0 && extra > 0) {
        if (extra > e->capacity - e->held) {
            VscpTrace("TRANS", 2, "%u bytes after the header do not fit %u\n", extra, e->capacity - e->held);
            std::free(head);
            return ERR_VSCP_HOLD_OVERFLOW;
        }
        std::memmove(e->data + extra, e->data, e->held);
        std::memcpy(e->data, head + headerEnd, extra);
        e->held += extra;
        std::memset(head + headerEnd, 0, extra);
    }

    std::int32_t contentLength = ContentLength(reinterpret_cast<char*>(head));
    if (contentLength <= 0) {
        *headerText = reinterpret_cast<char*>(head);
        return 0;
    }

    // The body buffer has its exact size at once up to kWholeBodyBytes;
    // beyond that it grows with the bytes that really arrive, so that a
    // length the peer does not send costs no memory.
    std::uint32_t want = static_cast<std::uint32_t>(contentLength);
    std::uint32_t got = e->held < want ? e->held : want;
    std::uint32_t room = want < kWholeBodyBytes ? want : kWholeBodyBytes;
    if (room < got) room = got;
    auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(room) + 1));
    if (!data) {
        std::free(head);
        return ERR_VSCP_NO_MEMORY;
    }
    std::memcpy(data, e->data, got);
    ConsumeHeld(e, got);
    std::int32_t r = 0;
    for (;;) {
        r = ZU_SOCKET_Recv(s, limit, data + got, static_cast<std::int32_t>(room - got), sender);
        if (r != 0 || room == want) break;
        got = room;
        room = want - room > room ? room * 2 : want;
        auto* grown = static_cast<unsigned char*>(std::realloc(data, static_cast<std::size_t>(room) + 1));
        if (!grown) {
            r = ERR_VSCP_NO_MEMORY;
            break;
        }
        data = grown;
    }
    if (r != 0) {
        std::free(data);
        std::free(head);
        return r;
    }
    data[want] = 0;
    *headerText = reinterpret_cast<char*>(head);
    *body = data;
    *bodyLength = contentLength;
    return 0;
}

}  // namespace zu::vscp
