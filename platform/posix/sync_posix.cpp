/*
 * Builds locks, conditions and events on pthreads. An event is a flag guarded by its own section,
 * with a condition that announces the change; Set, Reset and Wait all enter that section, so a
 * waiter cannot miss a wake between looking at the flag and falling asleep.
 */
#include "platform/sync.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace plat {

struct CriticalSection::Impl {
    pthread_mutex_t m;
};

CriticalSection::CriticalSection() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    // Recursive, so the holder may enter again; a condition wait gives up one level only, hence
    // the rule that its caller has entered once.
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&impl_->m, &a);
    pthread_mutexattr_destroy(&a);
}
CriticalSection::~CriticalSection() { pthread_mutex_destroy(&impl_->m); }
void CriticalSection::Enter() { pthread_mutex_lock(&impl_->m); }
void CriticalSection::Leave() { pthread_mutex_unlock(&impl_->m); }

struct Condition::Impl {
    pthread_cond_t c;
};

// On the monotonic clock: a change of the wall clock neither ends a wait
// early nor stretches it.
Condition::Condition() {
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&impl_->c, &a);
    pthread_condattr_destroy(&a);
}
Condition::~Condition() { pthread_cond_destroy(&impl_->c); }

bool Condition::Wait(CriticalSection& held, std::uint32_t ms) {
    if (ms == kInfinite) return pthread_cond_wait(&impl_->c, &held.impl_->m) == 0;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(ms / 1000);
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Carries into the seconds, as tv_nsec must stay below one billion: 1500 ms from 10 s
    // 700000000 ns gives 11 s 1200000000 ns, then 12 s 200000000 ns.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&impl_->c, &held.impl_->m, &until) != ETIMEDOUT;
}

void Condition::WakeOne() { pthread_cond_signal(&impl_->c); }
void Condition::WakeAll() { pthread_cond_broadcast(&impl_->c); }

struct Event::Impl {
    CriticalSection section;
    Condition changed;
    bool manual;
    bool set;
};

Event::Event(bool manualReset, bool initiallySet) {
    impl_->manual = manualReset;
    impl_->set = initiallySet;
}
Event::~Event() = default;
bool Event::Valid() const { return true; }

void Event::Set() {
    // Wake under the lock: a waiter may destroy the event as soon as it
    // sees it set, and must not find Set still touching it.
    ScopedLock g(&impl_->section);
    impl_->set = true;
    // A manual event stays set for every waiter; an automatic one satisfies a single waiter, so
    // waking more would be useless.
    if (impl_->manual) impl_->changed.WakeAll(); else impl_->changed.WakeOne();
}

void Event::Reset() {
    ScopedLock g(&impl_->section);
    impl_->set = false;
}

bool Event::Wait(std::uint32_t ms) {
    ScopedLock g(&impl_->section);
    // The flag is looked at before the time, so a wait of 0 ms still succeeds on a set event.
    if (!impl_->changed.WaitUntil(impl_->section, ms, [this] { return impl_->set; })) return false;
    // Still under the section, so no second waiter can take the same signal.
    if (!impl_->manual) impl_->set = false;
    return true;
}

}  // namespace plat
