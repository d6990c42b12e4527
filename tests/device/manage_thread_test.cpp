/*
 * Checks starting, stopping and restarting a ManageThread with routines that share a Work object
 * through the pointer given to Bind. Each started run needs a Stop before the next Start, even if
 * its routine has already returned.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/sync.h"
#include "sdk/device/manage_thread.h"

using namespace zu;

namespace {

// The worker pointer must be set before UntilQuit runs with honourQuit on, since the routine asks
// it about quitting.
struct Work {
    ManageThread* worker = nullptr;
    std::atomic<int> runs{0};
    std::atomic<bool> honourQuit{true};
    plat::Event stuck{true, false};  // set by the wake hook
};

std::int32_t UntilQuit(void* p) {
    auto* w = static_cast<Work*>(p);
    ++w->runs;
    if (w->honourQuit) {
        while (!w->worker->QuitRequested(50)) {
        }
    } else {
        // Ignores the quit request on purpose; only the wake hook ends this wait.
        w->stuck.Wait(plat::kInfinite);
    }
    return 0;
}

std::int32_t Once(void* p) {
    ++static_cast<Work*>(p)->runs;
    return 0;
}

}  // namespace

TEST(ManageThread, StartWaitsForTheThreadAndStopEndsIt) {
    Work w;
    ManageThread mt;
    w.worker = &mt;
    mt.Bind(&UntilQuit, &w);
    EXPECT_FALSE(mt.Stop());
    ASSERT_TRUE(mt.Start());
    EXPECT_TRUE(mt.Started());
    EXPECT_FALSE(mt.Start());  // still marked started
    EXPECT_TRUE(mt.Stop());
    EXPECT_FALSE(mt.Started());
    EXPECT_EQ(1, w.runs.load());
}

TEST(ManageThread, AnEndedRunStopsAtOnceAndAllowsTheNext) {
    Work w;
    ManageThread mt;
    mt.Bind(&Once, &w);
    ASSERT_TRUE(mt.Start());
    plat::SleepMs(50);
    // The routine has returned by now, but the run still counts as started until Stop.
    EXPECT_FALSE(mt.Start());
    std::uint32_t t = plat::TickMs();
    EXPECT_TRUE(mt.Stop());
    EXPECT_LT(plat::TickMs() - t, 1000u);
    ASSERT_TRUE(mt.Start());
    EXPECT_TRUE(mt.Stop());
    EXPECT_EQ(2, w.runs.load());
}

TEST(ManageThread, ARoutineDeafToQuitIsWokenAfterTheBoundAndJoined) {
    Work w;
    w.honourQuit = false;
    ManageThread mt;
    w.worker = &mt;
    mt.Bind(&UntilQuit, &w);
    mt.SetWake([](void* p) { static_cast<Work*>(p)->stuck.Set(); });
    ASSERT_TRUE(mt.Start());
    std::uint32_t t = plat::TickMs();
    EXPECT_TRUE(mt.Stop());
    std::uint32_t took = plat::TickMs() - t;
    // Stop gives the routine about ten seconds before it calls the wake hook; 100 ms are left for
    // timer slack.
    EXPECT_GE(took, 9900u);
    EXPECT_FALSE(mt.Started());
}
