/*
 * Exercises the platform layer through its public calls: events, threads, window messages, clock,
 * GUIDs, the program path and sockets. Each case builds its own objects, and the checks that
 * depend on another thread use an event, a mutex or an atomic to pass results back. Waits are
 * bounded, so a broken primitive shows up as a failed check and not as a hung run. The window
 * message case is built off Windows, where a plain struct with a procedure pointer takes the place
 * of a real window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/exe_path.h"
#include "platform/guid.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "sdk/common/library_settings.h"

TEST(Event, AutoResetReleasesOneWaitManualStaysSet) {
    plat::Event a(false, false);
    EXPECT_FALSE(a.Wait(0));
    a.Set();
    EXPECT_TRUE(a.Wait(0));
    EXPECT_FALSE(a.Wait(0));
    plat::Event m(true, true);
    EXPECT_TRUE(m.Wait(0));
    EXPECT_TRUE(m.Wait(0));
    m.Reset();
    EXPECT_FALSE(m.Wait(10));
}

TEST(Thread, WaitJoinAndIdentity) {
    plat::Event go(true, false);
    struct Ctx {
        plat::Event* go;
        // Atomic because the new thread writes it while the test thread may already be running its
        // checks.
        std::atomic<std::uint32_t> id{0};
    } ctx{&go};
    plat::Thread t;
    ASSERT_TRUE(t.Start([](void* p) -> unsigned {
        auto* c = static_cast<Ctx*>(p);
        c->id = plat::CurrentThreadId();
        c->go->Wait(plat::kInfinite);
        return 0;
    }, &ctx));
    EXPECT_FALSE(t.IsCurrent());
    // The thread is still blocked on the event here, so the short wait has to time out; after the
    // Set below the same call succeeds.
    EXPECT_FALSE(t.WaitFor(20));
    go.Set();
    EXPECT_TRUE(t.WaitFor(5000));
    // The ids are compared before Join, since a joined thread reports id 0.
    EXPECT_EQ(ctx.id.load(), t.Id());
    t.Join();
    EXPECT_FALSE(t.Held());
    EXPECT_EQ(0u, t.Id());
}

#if !defined(_WIN32)
namespace {
struct Recorder {
    ZuWindow window{};
    std::mutex m;
    std::vector<std::uintptr_t> seen;
    std::atomic<std::uint32_t> thread{0};
};
intptr_t RecordProc(ZuWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* r = reinterpret_cast<Recorder*>(w->user);
    r->thread = plat::CurrentThreadId();
    std::lock_guard<std::mutex> g(r->m);
    r->seen.push_back(wParam);
    // The result depends on both arguments, so the sender can tell it is its own answer: 0x401
    // with 5 gives 0x406.
    return static_cast<intptr_t>(message) + lParam;
}
}  // namespace

TEST(WindowMessages, PostedArriveInOrderOnAnotherThreadSentWaitForTheResult) {
    Recorder r;
    r.window.proc = &RecordProc;
    r.window.user = reinterpret_cast<uintptr_t>(&r);
    for (std::uintptr_t i = 0; i < 200; ++i) ASSERT_TRUE(plat::PostWindowMessage(&r.window, 1, i, 0));
    // The value 999 lies outside the posted range 0 to 199, so it can be filtered out below
    // wherever it landed among the posted ones.
    EXPECT_EQ(0x401 + 5, plat::SendWindowMessage(&r.window, 0x401, 999, 5));
    std::uint32_t start = plat::TickMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> g(r.m);
            if (r.seen.size() >= 201) break;
        }
        // Unsigned subtraction keeps the elapsed time right even if the tick counter wraps.
        ASSERT_LT(plat::TickMs() - start, 5000u);
        plat::SleepMs(1);
    }
    std::lock_guard<std::mutex> g(r.m);
    std::vector<std::uintptr_t> posted;
    for (auto v : r.seen)
        if (v != 999) posted.push_back(v);
    ASSERT_EQ(200u, posted.size());
    for (std::uintptr_t i = 0; i < 200; ++i) EXPECT_EQ(i, posted[i]);
    EXPECT_NE(plat::CurrentThreadId(), r.thread.load());
    EXPECT_FALSE(plat::PostWindowMessage(nullptr, 1, 0, 0));
}
#endif

TEST(Clock, TicksAdvanceAndCalendarIsSane) {
    // Windows ticks advance in steps of 10 to 16 ms.
    std::uint32_t a = plat::TickMs();
    plat::SleepMs(60);
    // The bound leaves room for a coarse tick: 60 ms less one step of 16 is 44.
    EXPECT_GE(plat::TickMs() - a, 40u);
    ZuSystemTime t{};
    plat::LocalTime(&t);
    EXPECT_GE(t.wYear, 2020);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    plat::UtcTime(&t);
    EXPECT_LE(t.wHour, 23);
}

TEST(Guid, DistinctAndTagFormattedFromIt) {
    plat::Guid a{}, b{};
    ASSERT_TRUE(plat::CreateGuid(&a));
    ASSERT_TRUE(plat::CreateGuid(&b));
    EXPECT_NE(0, std::memcmp(&a, &b, sizeof a));
    const std::uint8_t d4[8] = {0xAB, 0xCD, 1, 2, 3, 4, 5, 6};
    char tag[36];
    zu::FormatInstanceTag(0x1234ABCD, 0x00EF, 0xBEEF, d4, tag);
    // Of the last array only the first hex digit fits: 8+1+4+1+4+1+1 makes 20 characters.
    EXPECT_STREQ("1234abcd-00ef-beef-a", tag);
    const char* loaded = zu::Settings().instanceTag;
    ASSERT_EQ(20u, std::strlen(loaded));
    EXPECT_EQ('-', loaded[8]);
    EXPECT_EQ('-', loaded[13]);
    EXPECT_EQ('-', loaded[18]);
    EXPECT_EQ(10000, zu::Settings().socketTimeoutMs);
}

TEST(ExecutablePath, NamesThisProgram) {
    char path[256];
    ASSERT_TRUE(plat::ExecutablePath(path, sizeof path));
    EXPECT_NE(nullptr, std::strstr(path, "platform_test"));
    EXPECT_NE(nullptr, std::strrchr(path, plat::kDirSeparator));
}

TEST(Net, DottedTextFollowsInetAddr) {
    std::uint32_t a = 0;
    EXPECT_TRUE(plat::ParseIPv4("127.0.0.1", &a));
    char text[16];
    plat::FormatIPv4(a, text);
    EXPECT_STREQ("127.0.0.1", text);
    EXPECT_FALSE(plat::ParseIPv4("999.1.1.1", &a));
    EXPECT_FALSE(plat::ParseIPv4("a.b.c.d", &a));
}

TEST(Net, WaitTimesOutOnASilentSocket) {
    plat::NetStartup();
    plat::SocketHandle s = plat::UdpSocket();
    ASSERT_NE(plat::kInvalidSocket, s);
    EXPECT_EQ(0, plat::BindAny(s, 0));
    // Nothing is sent to the bound port, so reading times out with 0, while an idle UDP socket can
    // be written at once.
    EXPECT_EQ(0, plat::WaitReadyMs(s, 30, plat::WaitMode::Read));
    EXPECT_EQ(1, plat::WaitReadyMs(s, 30, plat::WaitMode::Write));
    plat::CloseSocket(s);
}
