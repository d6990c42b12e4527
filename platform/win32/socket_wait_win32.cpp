#include "platform/win32/socket_wait_win32.h"

#include <atomic>
#include <new>
#include <unordered_map>
#include <vector>

namespace plat {
namespace win32 {
namespace {

// What the waits of one socket share, from its first wait, mode change or
// shutdown until it is closed.
struct SocketWaits {
    WSAEVENT network = WSA_INVALID_EVENT;  // its network events
    HANDLE stop = nullptr;                 // manual reset: a shutdown here
    std::atomic<bool> stopped{false};
    bool ended = false;        // the peer's close was seen: ready for good
    bool nonBlocking = false;  // the mode the owner chose
    bool listening = false;
    long selected = 0;         // the events selected now, kept between waits
    std::atomic<bool> readReported{false};  // a wait reported bytes no receive took yet
    int users = 0;             // waits in progress, and stops setting the event
    bool forgotten = false;    // closed while in use
};

// The sockets' records, in shards so that threads waiting on different
// sockets seldom meet on a lock; no lock is held across a call of the
// socket library or the system, since under Wine each is a request to the
// Wine server.
class Shard {
public:
    // The spares' room is had now: a recycle, perhaps when the address
    // space is full, never grows the vector.
    Shard() {
        ::InitializeCriticalSection(&lock_);
        spare_.reserve(kSpares);
    }

    // Counts a user in (the record then stays until the user leaves); *first
    // tells that no other wait runs on s.  Null when the events cannot be made.
    SocketWaits* Enter(SOCKET s, bool* first) {
        ::EnterCriticalSection(&lock_);
        SocketWaits* w = Find(s, true);
        if (w) *first = w->users++ == 0;
        const bool made = w && w->stop;
        ::LeaveCriticalSection(&lock_);
        if (!w || made) return w;
        WSAEVENT network = ::WSACreateEvent();
        HANDLE stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ::EnterCriticalSection(&lock_);
        const bool ours = !w->stop && network != WSA_INVALID_EVENT && stop;
        if (ours) {
            w->network = network;
            w->stop = stop;
        }
        const bool ready = w->stop != nullptr;
        const bool stopped = w->stopped;
        ::LeaveCriticalSection(&lock_);
        if (!ours) {
            if (network != WSA_INVALID_EVENT) ::WSACloseEvent(network);
            if (stop) ::CloseHandle(stop);
        }
        if (!ready) {
            Leave(w);
            return nullptr;
        }
        // A stop that came before the event was there.
        if (stopped) ::SetEvent(w->stop);
        return w;
    }

    void Leave(SocketWaits* w) {
        ::EnterCriticalSection(&lock_);
        const bool done = --w->users == 0 && w->forgotten;
        ::LeaveCriticalSection(&lock_);
        if (done) Recycle(w);
    }

    // Every wait on s, now and later, is ready.
    void Stop(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        SocketWaits* w = Find(s, true);
        if (w) w->stopped = true;
        HANDLE h = w ? w->stop : nullptr;
        if (h) ++w->users;
        ::LeaveCriticalSection(&lock_);
        if (h) {
            ::SetEvent(h);
            Leave(w);
        }
    }

    void Forget(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        SocketWaits* w = nullptr;
        auto it = byNumber_.find(s);
        if (it != byNumber_.end()) {
            w = it->second;
            byNumber_.erase(it);
            w->forgotten = true;
            // Closed under a wait: that wait ends rather than outlive it.
            w->stopped = true;
            ++w->users;
        }
        HANDLE h = w ? w->stop : nullptr;
        ::LeaveCriticalSection(&lock_);
        if (!w) return;
        if (h) ::SetEvent(h);
        Leave(w);
    }

    template <class Look>
    void With(SOCKET s, bool make, Look look) {
        ::EnterCriticalSection(&lock_);
        look(Find(s, make));
        ::LeaveCriticalSection(&lock_);
    }

private:
    SocketWaits* Find(SOCKET s, bool make) {
        auto it = byNumber_.find(s);
        if (it != byNumber_.end()) return it->second;
        if (!make) return nullptr;
        SocketWaits* w = nullptr;
        if (!spare_.empty()) {
            w = spare_.back();
            spare_.pop_back();
        } else {
            w = new (std::nothrow) SocketWaits;
            if (!w) return nullptr;
        }
        try {
            byNumber_[s] = w;
        } catch (const std::bad_alloc&) {
            // Out of memory, as a failed new: no wait on s rather than an
            // exception out of the socket library's call.
            if (spare_.size() < kSpares) {
                spare_.push_back(w);
            } else {
                delete w;
            }
            return nullptr;
        }
        return w;
    }

    // Kept for the next socket: most sockets live for one exchange, and a
    // pair of events costs two calls to make and two to close.
    void Recycle(SocketWaits* w) {
        if (w->network != WSA_INVALID_EVENT) ::WSAResetEvent(w->network);
        if (w->stop && w->stopped) ::ResetEvent(w->stop);
        w->stopped = false;
        w->ended = w->nonBlocking = w->listening = w->forgotten = false;
        w->readReported = false;
        w->selected = 0;
        ::EnterCriticalSection(&lock_);
        const bool keep = spare_.size() < kSpares;
        if (keep) spare_.push_back(w);
        ::LeaveCriticalSection(&lock_);
        if (keep) return;
        if (w->network != WSA_INVALID_EVENT) ::WSACloseEvent(w->network);
        if (w->stop) ::CloseHandle(w->stop);
        delete w;
    }

    static constexpr std::size_t kSpares = 8;
    CRITICAL_SECTION lock_;
    std::unordered_map<SOCKET, SocketWaits*> byNumber_;
    std::vector<SocketWaits*> spare_;
};

Shard& ShardOf(SOCKET s) {
    constexpr std::size_t kShards = 32;
    // Never destroyed: threads that run until the process ends may still wait.
    static Shard* shards = new Shard[kShards];
    // Socket handles are multiples of four.
    return shards[(static_cast<std::size_t>(s) >> 2) % kShards];
}

long EventsOf(WaitMode mode) {
    switch (mode) {
    case WaitMode::Read: return FD_READ | FD_ACCEPT | FD_CLOSE;
    // A connect's end, failed or not, counts as ready, as poll has it.
    case WaitMode::Write: return FD_WRITE | FD_CONNECT | FD_CLOSE;
    default: return FD_OOB;
    }
}

// Milliseconds left of ms since start; INFINITE for no limit.
DWORD Left(long ms, ULONGLONG start) {
    if (ms < 0) return INFINITE;
    const ULONGLONG spent = ::GetTickCount64() - start;
    return spent >= static_cast<ULONGLONG>(ms) ? 0 : static_cast<DWORD>(static_cast<ULONGLONG>(ms) - spent);
}

// One select() of sliceMs: 1 ready, 0 not, -1 error.
int SelectOnce(SOCKET s, WaitMode mode, DWORD sliceMs) {
    fd_set wanted, errors;
    FD_ZERO(&wanted);
    FD_ZERO(&errors);
    FD_SET(s, &wanted);
    // A failed connect shows only in the exception set.
    FD_SET(s, &errors);
    timeval tv{static_cast<long>(sliceMs / 1000), static_cast<long>(sliceMs % 1000) * 1000};
    int r;
    switch (mode) {
    case WaitMode::Read: r = ::select(0, &wanted, nullptr, &errors, &tv); break;
    case WaitMode::Write: r = ::select(0, nullptr, &wanted, &errors, &tv); break;
    default: r = ::select(0, nullptr, nullptr, &wanted, &tv); break;
    }
    if (r == SOCKET_ERROR) return -1;
    return r > 0 ? 1 : 0;
}

// A second wait on a socket that one already waits on cannot select its
// events without taking them from the first: it polls in short slices and
// looks at the stop between them.
int PollInSlices(SOCKET s, long ms, WaitMode mode, const SocketWaits& w) {
    constexpr DWORD kSliceMs = 20;
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (w.stopped) return 1;
        const DWORD left = Left(ms, start);
        const DWORD slice = left < kSliceMs ? left : kSliceMs;
        const int r = SelectOnce(s, mode, slice);
        if (r != 0 || slice == left) return r;
    }
}

// The one wait on s.  Network events are edges: a receive enables the next
// read event, a send that would block the next write event, and a read
// event is posted at selection only when none is pending since the last
// receive.  So select() is asked first whenever the events may not tell
// what is already there: for writes, for a read that no receive followed,
// and for sockets whose selection does not outlive a wait.  A
// non-blocking socket keeps its selection, so a stream's wait for its next
// bytes costs one wait and one look at the events.  A wait of no time is
// one select().
int WaitOnEvents(SOCKET s, long ms, WaitMode mode, int* connectError, SocketWaits& w) {
    const long wanted = EventsOf(mode);
    if (w.ended && mode != WaitMode::Except) return 1;
    const bool keeps = w.nonBlocking && !w.listening;
    if (ms == 0 || !keeps || mode != WaitMode::Read || w.readReported) {
        const int now = SelectOnce(s, mode, 0);
        if (now != 0 || ms == 0) return now;
        w.readReported = false;
    }
    if (w.selected != wanted) {
        if (::WSAEventSelect(s, w.network, wanted) != 0) return -1;
        w.selected = wanted;
    }
    const ULONGLONG start = ::GetTickCount64();
    int result;
    for (;;) {
        HANDLE handles[2] = {w.network, w.stop};
        const DWORD r = ::WaitForMultipleObjects(2, handles, FALSE, Left(ms, start));
        if (r == WAIT_OBJECT_0 + 1) {
            result = 1;  // the next call on the socket reports its end
            break;
        }
        if (r == WAIT_TIMEOUT) {
            result = 0;
            break;
        }
        WSANETWORKEVENTS seen{};
        if (r != WAIT_OBJECT_0 || ::WSAEnumNetworkEvents(s, w.network, &seen) != 0) {
            result = -1;
            break;
        }
        if (seen.lNetworkEvents & FD_CLOSE) w.ended = true;
        if (seen.lNetworkEvents & FD_READ) w.readReported = true;
        if (connectError && (seen.lNetworkEvents & FD_CONNECT)) {
            *connectError = seen.iErrorCode[FD_CONNECT_BIT];
        } else if (connectError && (seen.lNetworkEvents & FD_WRITE)) {
            *connectError = 0;
        }
        if (seen.lNetworkEvents & wanted) {
            result = 1;
            break;
        }
        // Set by events that this wait does not want: wait on.
        if (Left(ms, start) == 0) {
            result = 0;
            break;
        }
    }
    // Event selection makes the socket non-blocking and is inherited by the
    // sockets a listener accepts: a blocking or listening socket gets its
    // state back.
    if (!keeps) {
        ::WSAEventSelect(s, nullptr, 0);
        w.selected = 0;
        if (!w.nonBlocking) {
            u_long blocking = 0;
            ::ioctlsocket(s, FIONBIO, &blocking);
        }
    }
    return result;
}

}  // namespace

int WaitSocket(SOCKET s, long ms, WaitMode mode, int* connectError) {
    if (connectError) *connectError = -1;
    bool first = false;
    Shard& shard = ShardOf(s);
    SocketWaits* w = shard.Enter(s, &first);
    if (!w) return -1;
    int r;
    if (w->stopped) {
        r = 1;
    } else if (first) {
        r = WaitOnEvents(s, ms, mode, connectError, *w);
    } else {
        r = PollInSlices(s, ms, mode, *w);
    }
    shard.Leave(w);
    return r;
}

void StopWaits(SOCKET s) { ShardOf(s).Stop(s); }

void Forget(SOCKET s) { ShardOf(s).Forget(s); }

void NoteReceived(SOCKET s) {
    ShardOf(s).With(s, false, [](SocketWaits* w) {
        if (w) w->readReported = false;
    });
}

bool SetBlockingMode(SOCKET s, bool nonBlocking) {
    bool selected = false;
    ShardOf(s).With(s, false, [&](SocketWaits* w) { selected = w && w->selected; });
    // A selection left by a wait keeps the socket non-blocking.
    if (!nonBlocking && selected) ::WSAEventSelect(s, nullptr, 0);
    u_long mode = nonBlocking ? 1 : 0;
    if (::ioctlsocket(s, FIONBIO, &mode) != 0) return false;
    bool ok = false;
    ShardOf(s).With(s, true, [&](SocketWaits* w) {
        if (!w) return;
        w->nonBlocking = nonBlocking;
        if (!nonBlocking) w->selected = 0;
        ok = true;
    });
    return ok;
}

void NoteListening(SOCKET s) {
    ShardOf(s).With(s, true, [](SocketWaits* w) {
        if (w) w->listening = true;
    });
}

}  // namespace win32
}  // namespace plat
