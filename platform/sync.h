// Events, critical sections, and conditions waited on under a section.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/in_place.h"

namespace plat {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

// Room for each platform object inside its owner (checked by the platform's file).
#if defined(_WIN32)
constexpr std::size_t kSectionRoom = 6 * sizeof(void*);  // CRITICAL_SECTION
constexpr std::size_t kConditionRoom = sizeof(void*);    // CONDITION_VARIABLE
constexpr std::size_t kEventRoom = sizeof(void*);        // its handle
#else
constexpr std::size_t kSectionRoom = 48;    // pthread_mutex_t (40 bytes with 64-bit glibc)
constexpr std::size_t kConditionRoom = 48;  // pthread_cond_t
constexpr std::size_t kEventRoom = kSectionRoom + kConditionRoom + 8;  // a section, a condition, two flags
#endif

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool Valid() const;
    void Set();
    void Reset();
    // True when signalled within ms (kInfinite: no limit).  An auto-reset
    // event is reset by the wait that sees it.
    bool Wait(std::uint32_t ms);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    InPlace<Impl, kEventRoom> impl_;
};

// Recursive lock: the holder may enter again.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter();
    void Leave();

private:
    friend class Condition;
    struct Impl;
    InPlace<Impl, kSectionRoom> impl_;
};

// Holds an entered critical section and leaves it on every way out (a null
// section: nothing held).
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection* section) : section_(section) {
        if (section_) section_->Enter();
    }
    ~ScopedLock() {
        if (section_) section_->Leave();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* section_;
};

// A wait for a change of state that a critical section guards.  The waiter
// holds the section, entered once; the wait leaves it while asleep and
// enters it again before it returns.  Wakes may come without a change, so a
// wait looks at the state again (WaitUntil does).
class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // False when ms passed without a wake (kInfinite: no limit).
    bool Wait(CriticalSection& held, std::uint32_t ms);
    void WakeOne();
    void WakeAll();

    // Waits until done() holds, looked at under the section; false when ms
    // ran out first (kInfinite: no limit).
    template <typename Done>
    bool WaitUntil(CriticalSection& held, std::uint32_t ms, Done done) {
        const std::uint32_t start = TickMs();
        while (!done()) {
            std::uint32_t left = kInfinite;
            if (ms != kInfinite) {
                const std::uint32_t spent = TickMs() - start;
                if (spent >= ms) return false;
                left = ms - spent;
            }
            Wait(held, left);
        }
        return true;
    }

private:
    struct Impl;
    InPlace<Impl, kConditionRoom> impl_;
};

}  // namespace plat
