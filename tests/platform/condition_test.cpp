// The platform's condition wait under its critical section: a wake after a
// change of state, the limit of a wait nobody ends, and many waiters.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

namespace {

struct Shared {
    plat::CriticalSection section;
    plat::Condition changed;
    bool ready = false;  // guarded by section
    int woke = 0;        // guarded by section
};

TEST(Condition, AWaiterWakesOnceTheStateItWaitsForHolds) {
    for (bool all : {false, true}) {
        Shared s;
        std::atomic<bool> waiting{false};
        bool result = false;
        std::thread waiter([&] {
            plat::ScopedLock g(&s.section);
            waiting = true;
            result = s.changed.WaitUntil(s.section, 10000, [&] { return s.ready; });
            ++s.woke;  // the section is held again here: the sanitizer sees no race
        });
        while (!waiting) std::this_thread::yield();
        {
            plat::ScopedLock g(&s.section);
            s.ready = true;
            if (all) s.changed.WakeAll(); else s.changed.WakeOne();
        }
        const std::uint32_t start = plat::TickMs();
        waiter.join();
        EXPECT_LT(plat::TickMs() - start, 5000u) << "the wake was lost";
        EXPECT_TRUE(result);
        plat::ScopedLock g(&s.section);
        EXPECT_EQ(1, s.woke);
    }
}

TEST(Condition, AStateThatAlreadyHoldsNeedsNoWake) {
    Shared s;
    plat::ScopedLock g(&s.section);
    s.ready = true;
    EXPECT_TRUE(s.changed.WaitUntil(s.section, plat::kInfinite, [&] { return s.ready; }));
}

TEST(Condition, AWaitNobodyEndsReturnsFalseAtItsLimit) {
    Shared s;
    plat::ScopedLock g(&s.section);
    std::uint32_t start = plat::TickMs();
    // A lone wait may wake early without a change; only the limit ends it for good.
    while (s.changed.Wait(s.section, 200)) {
        ASSERT_LT(plat::TickMs() - start, 5000u);
    }
    EXPECT_GE(plat::TickMs() - start, 190u);
    start = plat::TickMs();
    EXPECT_FALSE(s.changed.WaitUntil(s.section, 300, [&] { return s.ready; }));
    const std::uint32_t took = plat::TickMs() - start;
    EXPECT_GE(took, 290u);
    EXPECT_LT(took, 5000u);
}

TEST(Condition, OneWakeAllReleasesEveryWaiter) {
    constexpr int kWaiters = 16;
    Shared s;
    int waiting = 0;  // guarded by section
    plat::Condition entered;
    std::vector<std::thread> threads;
    std::atomic<int> released{0};
    for (int i = 0; i < kWaiters; ++i)
        threads.emplace_back([&] {
            plat::ScopedLock g(&s.section);
            ++waiting;
            entered.WakeAll();
            if (s.changed.WaitUntil(s.section, 20000, [&] { return s.ready; })) ++released;
            ++s.woke;
        });
    {
        plat::ScopedLock g(&s.section);
        ASSERT_TRUE(entered.WaitUntil(s.section, 20000, [&] { return waiting == kWaiters; }));
        s.ready = true;
        s.changed.WakeAll();
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(kWaiters, released.load());
    plat::ScopedLock g(&s.section);
    EXPECT_EQ(kWaiters, s.woke);
}

// The section stays recursive: a holder may enter again, and the wait's
// leave and re-entry pair with the one entry the waiter made.
TEST(Condition, TheSectionIsFreeForOthersDuringTheWait) {
    Shared s;
    std::thread other;
    {
        plat::ScopedLock g(&s.section);
        other = std::thread([&] {
            plat::ScopedLock inner(&s.section);  // only possible while the waiter sleeps
            plat::ScopedLock again(&s.section);
            s.ready = true;
            s.changed.WakeOne();
        });
        EXPECT_TRUE(s.changed.WaitUntil(s.section, 10000, [&] { return s.ready; }));
    }
    other.join();
}

}  // namespace
