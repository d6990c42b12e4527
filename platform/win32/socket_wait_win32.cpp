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
    int waiting = 0;           // waits in progress
    bool forgotten = false;    // closed while a wait was still running
};

class Registry {
public:
    Registry() { ::InitializeCriticalSection(&lock_); }

    // Counts a wait in; *first tells that no other wait runs on s.  Null when
    // the events cannot be made.
    SocketWaits* Enter(SOCKET s, bool* first) {
        ::EnterCriticalSection(&lock_);
        SocketWaits* w = Find(s, true);
        if (w && !w->stop) {
            w->network = ::WSACreateEvent();
            w->stop = ::CreateEventA(nullptr, TRUE, w->stopped.load() ? TRUE : FALSE, nullptr);
            if (w->network == WSA_INVALID_EVENT || !w->stop) {
                Discard(w);
                byNumber_.erase(s);
                w = nullptr;
            }
        }
        if (w) *first = w->waiting++ == 0;
        ::LeaveCriticalSection(&lock_);
        return w;
    }

    void Leave(SocketWaits* w) {
        ::EnterCriticalSection(&lock_);
        if (--w->waiting == 0 && w->forgotten) Recycle(w);
        ::LeaveCriticalSection(&lock_);
    }

    void Stop(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        if (SocketWaits* w = Find(s, true)) {
            w->stopped = true;
            if (w->stop) ::SetEvent(w->stop);
        }
        ::LeaveCriticalSection(&lock_);
    }

    void Forget(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        auto it = byNumber_.find(s);
        if (it != byNumber_.end()) {
            SocketWaits* w = it->second;
            byNumber_.erase(it);
            if (w->waiting == 0) {
                Recycle(w);
            } else {
                // Closed under a wait: that wait ends rather than outlive it.
                w->forgotten = true;
                w->stopped = true;
                ::SetEvent(w->stop);
            }
        }
        ::LeaveCriticalSection(&lock_);
    }

    // The owner's mode and role; false when no record can be made.
    bool NonBlocking(SOCKET s) {
        ::EnterCriticalSection(&lock_);
        SocketWaits* w = Find(s, false);
        const bool on = w && w->nonBlocking;
        ::LeaveCriticalSection(&lock_);
        return on;
    }
    template <class Change>
    bool Update(SOCKET s, Change change) {
        ::EnterCriticalSection(&lock_);
        SocketWaits* w = Find(s, true);
        if (w) change(*w);
        ::LeaveCriticalSection(&lock_);
        return w != nullptr;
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
        byNumber_[s] = w;
        return w;
    }

    // Kept for the next socket: most sockets live for one exchange, and a
    // pair of events costs two calls to make and two to close.
    void Recycle(SocketWaits* w) {
        if (spare_.size() >= kSpares) {
            Discard(w);
            return;
        }
        if (w->network != WSA_INVALID_EVENT) ::WSAResetEvent(w->network);
        if (w->stop && w->stopped) ::ResetEvent(w->stop);
        w->stopped = false;
        w->ended = w->nonBlocking = w->listening = w->forgotten = false;
        spare_.push_back(w);
    }

    static void Discard(SocketWaits* w) {
        if (w->network != WSA_INVALID_EVENT) ::WSACloseEvent(w->network);
        if (w->stop) ::CloseHandle(w->stop);
        delete w;
    }

    static constexpr std::size_t kSpares = 64;
    CRITICAL_SECTION lock_;
    std::unordered_map<SOCKET, SocketWaits*> byNumber_;
    std::vector<SocketWaits*> spare_;
};

Registry& Waits() {
    // Never destroyed: threads that run until the process ends may still wait.
    static Registry* registry = new Registry;
    return *registry;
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

// One select() of slice milliseconds: 1 ready, 0 not, -1 error.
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

// The one wait on s.  Network events are edges (a read or a send that
// would block enables the next one), so what is there already is asked of
// select() first; anything later comes as an event.
int WaitOnEvents(SOCKET s, long ms, WaitMode mode, int* connectError, SocketWaits& w) {
    const long wanted = EventsOf(mode);
    if (w.ended && mode != WaitMode::Except) return 1;
    const int now = SelectOnce(s, mode, 0);
    if (now != 0 || ms == 0) return now;
    if (::WSAEventSelect(s, w.network, wanted) != 0) return -1;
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
        if (connectError && (seen.lNetworkEvents & FD_CONNECT)) {
            *connectError = seen.iErrorCode[FD_CONNECT_BIT];
        } else if (connectError && (seen.lNetworkEvents & FD_WRITE)) {
            *connectError = 0;
        }
        if (seen.lNetworkEvents & wanted) {
            result = 1;
            break;
        }
        // Set by events of an earlier wait's selection: wait on.
        if (Left(ms, start) == 0) {
            result = 0;
            break;
        }
    }
    // Event selection makes the socket non-blocking and is inherited by the
    // sockets a listener accepts: a blocking or listening socket gets its
    // state back.  A non-blocking one keeps it until its next wait.
    if (!w.nonBlocking || w.listening) {
        ::WSAEventSelect(s, nullptr, 0);
        u_long mode = w.nonBlocking ? 1 : 0;
        if (!mode) ::ioctlsocket(s, FIONBIO, &mode);
    }
    return result;
}

}  // namespace

int WaitSocket(SOCKET s, long ms, WaitMode mode, int* connectError) {
    if (connectError) *connectError = -1;
    bool first = false;
    SocketWaits* w = Waits().Enter(s, &first);
    if (!w) return -1;
    int r;
    if (w->stopped) {
        r = 1;
    } else if (first) {
        r = WaitOnEvents(s, ms, mode, connectError, *w);
    } else {
        r = PollInSlices(s, ms, mode, *w);
    }
    Waits().Leave(w);
    return r;
}

void StopWaits(SOCKET s) { Waits().Stop(s); }

void Forget(SOCKET s) { Waits().Forget(s); }

bool SetBlockingMode(SOCKET s, bool nonBlocking) {
    // A selection left by a wait keeps the socket non-blocking.
    if (!nonBlocking && Waits().NonBlocking(s)) ::WSAEventSelect(s, nullptr, 0);
    u_long mode = nonBlocking ? 1 : 0;
    if (::ioctlsocket(s, FIONBIO, &mode) != 0) return false;
    return Waits().Update(s, [&](SocketWaits& w) { w.nonBlocking = nonBlocking; });
}

void NoteListening(SOCKET s) {
    Waits().Update(s, [](SocketWaits& w) { w.listening = true; });
}

}  // namespace win32
}  // namespace plat
