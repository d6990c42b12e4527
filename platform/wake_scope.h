// Waking a call that blocks on its sockets from another thread.  While a
// WakeScope lives on a thread, every TCP socket that thread makes belongs
// to the scope's group; WakeAll shuts down every socket of the group (a wait
// on one then ends at once) and every one made in it afterwards.  A socket
// leaves its group when it is closed, or when the scope that made it ends
// (it may live on, a stream's connection): a socket that was closed, whose
// number may already be reused, is never touched.
#pragma once
#include <atomic>

#include "platform/net.h"

namespace plat {

class WakeGroup {
public:
    WakeGroup() = default;
    ~WakeGroup();  // its scopes have ended
    WakeGroup(const WakeGroup&) = delete;
    WakeGroup& operator=(const WakeGroup&) = delete;

    // For good: until the group goes, its sockets are shut down as they come.
    void WakeAll();
    bool Woken() const { return woken_.load(); }

private:
    std::atomic<bool> woken_{false};
};

class WakeScope {
public:
    explicit WakeScope(WakeGroup& group);
    ~WakeScope();
    WakeScope(const WakeScope&) = delete;
    WakeScope& operator=(const WakeScope&) = delete;

    // True when a scope of the group lives on the calling thread.
    static bool Inside(const WakeGroup& group);
    // True when the innermost scope of the calling thread has been woken: a
    // connect then fails instead of starting.
    static bool CurrentWoken();
    WakeGroup& Group() const { return group_; }

private:
    WakeGroup& group_;
    WakeScope* outer_;
};

// For the socket calls of the platform: a TCP socket just made (false: its
// group is woken, the socket must not be used), and the close of any socket
// (taken out of its group under the lock that WakeAll takes, then done by
// close).
bool NoteSocketMade(SocketHandle s);
int CloseNoted(SocketHandle s, int (*close)(SocketHandle));

}  // namespace plat
