/*
 * Parks entries on a linked list under a lock, then moves the ones due to go onto a private list
 * and deletes them after the lock is released.
 */
#include "sdk/device/deferred_reap.h"

#include "sdk/device/receiver_thread.h"
#include "sdk/device/scoped_lock.h"

namespace zu {

void DeferredReap::Keep(Entry* entry) {
    ScopedLock hold(&lock_);
    entry->next_ = first_;
    first_ = entry;
}

void DeferredReap::Reap(bool wait) {
    if (ReceiverThread::CallingFrom(owner_)) return;
    Entry* done = nullptr;
    {
        ScopedLock hold(&lock_);
        // at points to the link that leads to e, so the head and a middle entry are unlinked
        // alike.
        for (Entry** at = &first_; *at;) {
            Entry* e = *at;
            if (wait || e->ThreadEnded()) {
                *at = e->next_;
                e->next_ = done;
                done = e;
            } else {
                at = &e->next_;
            }
        }
    }
    while (done) {
        Entry* next = done->next_;
        delete done;
        done = next;
    }
}

}  // namespace zu
