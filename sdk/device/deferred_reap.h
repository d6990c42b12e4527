// What a stop asked from inside one of its own callbacks leaves behind.
// Its thread returns only after that callback has, so it can be neither
// joined nor freed there (ReceiverThread's rule): it is kept here, and a
// later call from outside frees it once its thread has ended, or, at the
// end, waits for it.  Never reaped from inside a callback of the list's
// owner: the thread waited for might be the caller's own, or wait for it.
#pragma once
#include "platform/sync.h"

namespace zu {

class DeferredReap {
public:
    class Entry {
    public:
        // Freeing an entry joins its thread (at once when it has ended).
        virtual ~Entry() = default;

    private:
        friend class DeferredReap;
        // True once the entry's thread has returned.
        virtual bool ThreadEnded() const = 0;
        Entry* next_ = nullptr;
    };

    // owner: the one whose callbacks run on the entries' threads.
    explicit DeferredReap(const void* owner) : owner_(owner) {}
    DeferredReap(const DeferredReap&) = delete;
    DeferredReap& operator=(const DeferredReap&) = delete;

    void Keep(Entry* entry);
    // Frees the entries whose threads have ended; with wait, every entry.
    // Does nothing from inside a callback of the owner.
    void Reap(bool wait);

private:
    const void* owner_;
    plat::CriticalSection lock_;  // held for the list only, never across a free
    Entry* first_ = nullptr;
};

}  // namespace zu
