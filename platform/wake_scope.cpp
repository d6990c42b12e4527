#include "platform/wake_scope.h"

#include <algorithm>
#include <vector>

#include "platform/sync.h"

namespace plat {

namespace {
struct Member {
    SocketHandle socket;
    const WakeScope* scope;
    const WakeGroup* group;
};

// One lock for every group: a socket leaves the registry under it before it
// is closed, so a wake only ever meets sockets that are still open.
struct Registry {
    CriticalSection section;
    std::vector<Member> members;
};
Registry& TheRegistry() {
    static Registry r;
    return r;
}
// Made when the library loads, so that it outlives every object made later
// that closes its sockets when the library goes (the LAN listeners' threads
// end then): statics end in reverse order of construction.
const bool kRegistryAtLoad = (TheRegistry(), true);

thread_local WakeScope* tCurrent = nullptr;
}  // namespace

WakeGroup::~WakeGroup() {
    Registry& r = TheRegistry();
    ScopedLock g(&r.section);
    r.members.erase(std::remove_if(r.members.begin(), r.members.end(),
                                   [this](const Member& m) { return m.group == this; }),
                    r.members.end());
}

void WakeGroup::WakeAll() {
    Registry& r = TheRegistry();
    ScopedLock g(&r.section);
    woken_.store(true);
    for (const Member& m : r.members)
        if (m.group == this) ShutdownBoth(m.socket);
}

WakeScope::WakeScope(WakeGroup& group) : group_(group), outer_(tCurrent) { tCurrent = this; }

WakeScope::~WakeScope() {
    tCurrent = outer_;
    Registry& r = TheRegistry();
    ScopedLock g(&r.section);
    r.members.erase(std::remove_if(r.members.begin(), r.members.end(),
                                   [this](const Member& m) { return m.scope == this; }),
                    r.members.end());
}

bool WakeScope::Inside(const WakeGroup& group) {
    for (const WakeScope* s = tCurrent; s; s = s->outer_)
        if (&s->group_ == &group) return true;
    return false;
}

bool WakeScope::CurrentWoken() { return tCurrent && tCurrent->group_.Woken(); }

bool NoteSocketMade(SocketHandle s) {
    WakeScope* scope = tCurrent;
    if (!scope || s == kInvalidSocket) return true;
    Registry& r = TheRegistry();
    ScopedLock g(&r.section);
    if (scope->Group().Woken()) return false;
    r.members.push_back({s, scope, &scope->Group()});
    return true;
}

int CloseNoted(SocketHandle s, int (*close)(SocketHandle)) {
    // Out of the registry first, closed after: a wake before the removal
    // meets the socket still open, one after it no longer sees the socket,
    // and the number cannot come back from the system before the close, so
    // the lock need not last through the close itself.
    {
        Registry& r = TheRegistry();
        ScopedLock g(&r.section);
        r.members.erase(std::remove_if(r.members.begin(), r.members.end(),
                                       [s](const Member& m) { return m.socket == s; }),
                        r.members.end());
    }
    return close(s);
}

}  // namespace plat
