// The stop rules of the receiver thread, once for every kind that runs on it.
// A kind is a row of kKinds: a harness that starts its receiver against a
// scripted peer and stops it from outside or from inside its callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#if defined(__linux__)
#include <dirent.h>
#endif

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/receiver_thread.h"
#include "support/scripted_peer.h"

using namespace zu;

namespace {

constexpr std::uint32_t kPrompt = 2000;  // well below every blocking wait of 5 s or more
constexpr std::size_t kBlock = 100;

// The recorder side: one block, then silence until the test ends the stream
// (the peer closes) or the test is over.
struct Script {
    plat::Event endStream{true, false};
    plat::Event over{true, false};
    test::ScriptedPeer peer{[this](sim::Connection& c) {
        std::vector<unsigned char> block(kBlock, 0x5A);
        c.WriteAll(block);
        plat::Event* ended[] = {&endStream, &over};
        while (!ended[0]->Wait(10) && !ended[1]->Wait(0)) {
        }
    }};
    ~Script() { over.Set(); }
};

// What every kind reports, whatever its callback looks like.
struct Observed {
    std::atomic<int> blocks{0};
    std::atomic<int> losses{0};
    plat::Event firstBlock{true, false};
    plat::Event lost{true, false};
    plat::Event pausing{true, false};  // set by kinds that can tell when they pause
    std::function<void()> inCallback;  // run inside the callback, once
    void Block() {
        if (blocks.fetch_add(1) == 0 && inCallback) inCallback();
        firstBlock.Set();
    }
    void Loss() {
        ++losses;
        lost.Set();
    }
};

class Harness {
public:
    virtual ~Harness() = default;
    virtual bool Start(Script& script, std::uint32_t pauseMs) = 0;
    // From the test's thread or from inside the callback; Deferred when it
    // did not wait.
    virtual ReceiverThread::Stopped Stop() = 0;
    virtual bool Ended() = 0;
    virtual bool ObservesPause() const { return true; }
    Observed seen;
};

// A socket read loop of its own on the component: read with a 5 s wait,
// deliver, pause after an empty read and call the stream over.
class ReadKind final : public Harness, private ReceiverThread::Body {
public:
    bool Start(Script& script, std::uint32_t pauseMs) override {
        pauseMs_ = pauseMs;
        socket_.SetAddress(script.peer.Address(), script.peer.Port());
        return socket_.Connect() && thread_.Start();
    }
    ReceiverThread::Stopped Stop() override { return thread_.Stop(); }
    bool Ended() override { return thread_.Ended(); }

private:
    bool Turn(ReceiverThread& t) override {
        unsigned char buffer[kBlock * 2];
        std::int32_t n = sizeof buffer;
        const bool ok = socket_.Receive(buffer, &n, 5);
        if (t.StopAsked()) return false;
        if (ok && n > 0) {
            seen.Block();
            return true;
        }
        seen.pausing.Set();
        t.Pause(pauseMs_);
        return false;
    }
    void ReportEnd() override { seen.Loss(); }
    void Wake() override {
        plat::SocketHandle s = socket_.Socket();
        if (s != plat::kInvalidSocket) plat::ShutdownBoth(s);
    }

    DevSocket socket_;
    std::uint32_t pauseMs_ = 0;
    ReceiverThread thread_{*this};
};

// An event-watching loop: the data comes as events that another thread (here
// a relay reading the peer) sets; the stop wakes the wait through Wake.
class WatchKind final : public Harness, private ReceiverThread::Body {
public:
    ~WatchKind() override {
        thread_.Stop();
        relayStop_.store(true);
        relay_.Join();
    }
    bool Start(Script& script, std::uint32_t pauseMs) override {
        pauseMs_ = pauseMs;
        socket_.SetAddress(script.peer.Address(), script.peer.Port());
        if (!socket_.Connect() || !relay_.Start(&WatchKind::Relay, this)) return false;
        return thread_.Start();
    }
    ReceiverThread::Stopped Stop() override { return thread_.Stop(); }
    bool Ended() override { return thread_.Ended(); }

private:
    static unsigned Relay(void* self) {
        auto* k = static_cast<WatchKind*>(self);
        while (!k->relayStop_.load()) {
            unsigned char buffer[kBlock * 2];
            std::int32_t n = sizeof buffer;
            if (!k->socket_.Receive(buffer, &n, 0) && n == 0) {
                plat::SleepMs(5);
                continue;
            }
            if (n > 0) k->dataCount_.fetch_add(1);
            if (n == 0) k->endOfData_.store(true);
            k->data_.Set();
            if (n == 0) return 0;
        }
        return 0;
    }
    bool Turn(ReceiverThread& t) override {
        data_.Wait(5000);  // the "read"
        if (t.StopAsked()) return false;
        if (dataCount_.load() > delivered_) {
            ++delivered_;
            seen.Block();
            return true;
        }
        if (!endOfData_.load()) return true;
        seen.pausing.Set();
        t.Pause(pauseMs_);
        return false;
    }
    void ReportEnd() override { seen.Loss(); }
    void Wake() override { data_.Set(); }

    DevSocket socket_;
    std::uint32_t pauseMs_ = 0;
    plat::Event data_{false, false};
    std::atomic<int> dataCount_{0};
    int delivered_ = 0;
    std::atomic<bool> endOfData_{false};
    std::atomic<bool> relayStop_{false};
    plat::Thread relay_;
    ReceiverThread thread_{*this};
};

// The live stream: DevSocket's own receive thread.  Its pause (10 ms) and
// loss rule (eleven empty reads) are its own; the pause is not observable.
class LiveKind final : public Harness {
public:
    bool Start(Script& script, std::uint32_t) override {
        socket_.SetAddress(script.peer.Address(), script.peer.Port());
        socket_.SetType(DEVICE_TYPE_RECORDER, 0);
        socket_.SetOwner(reinterpret_cast<DeviceHandle>(this), 0);
        socket_.SetSink(reinterpret_cast<ZuUserWord>(this), &LiveKind::Callback);
        return socket_.Connect() && socket_.StartReceiving() == 0;
    }
    ReceiverThread::Stopped Stop() override {
        const bool inside = ReceiverThread::OnReceiverThread();
        if (!socket_.StopReceiving()) return ReceiverThread::Stopped::NotRunning;
        return inside ? ReceiverThread::Stopped::Deferred : ReceiverThread::Stopped::Joined;
    }
    bool Ended() override { return socket_.ReceiveEnded(); }
    bool ObservesPause() const override { return false; }

private:
    static void ZU_STDCALL Callback(DeviceHandle, int32_t, int32_t, unsigned char*, int32_t length,
                                    ZuUserWord context) {
        auto* self = reinterpret_cast<LiveKind*>(context);
        if (length == STREAM_LOST) {
            self->seen.Loss();
        } else {
            self->seen.Block();
        }
    }
    DevSocket socket_;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<Harness>()> make;
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kKinds[] = {
    {"SocketReadLoop", [] { return std::unique_ptr<Harness>(new ReadKind); }},
    {"EventWatchLoop", [] { return std::unique_ptr<Harness>(new WatchKind); }},
    {"LiveStream", [] { return std::unique_ptr<Harness>(new LiveKind); }},
};

class ReceiverStop : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { kind = GetParam().make(); }
    std::uint32_t TimedStop(ReceiverThread::Stopped expect) {
        const std::uint32_t start = plat::TickMs();
        EXPECT_EQ(expect, kind->Stop());
        return plat::TickMs() - start;
    }
    Script script;
    std::unique_ptr<Harness> kind;
};

TEST_P(ReceiverStop, WhileBlockedInAReadIsPromptAndReportsNoLoss) {
    ASSERT_TRUE(kind->Start(script, 10));
    ASSERT_TRUE(kind->seen.firstBlock.Wait(5000));
    EXPECT_LT(TimedStop(ReceiverThread::Stopped::Joined), kPrompt);
    EXPECT_EQ(ReceiverThread::Stopped::NotRunning, kind->Stop());
    EXPECT_EQ(1, kind->seen.blocks.load());
    EXPECT_EQ(0, kind->seen.losses.load());
}

TEST_P(ReceiverStop, DuringThePauseAfterAnEmptyReadEndsThePauseAndReportsNoLoss) {
    if (!kind->ObservesPause()) GTEST_SKIP() << "its pause is the component's, shown by the other kinds";
    ASSERT_TRUE(kind->Start(script, 60000));
    ASSERT_TRUE(kind->seen.firstBlock.Wait(5000));
    script.endStream.Set();
    ASSERT_TRUE(kind->seen.pausing.Wait(5000));
    EXPECT_LT(TimedStop(ReceiverThread::Stopped::Joined), kPrompt);
    EXPECT_EQ(0, kind->seen.losses.load());
}

TEST_P(ReceiverStop, FromInsideTheCallbackDoesNotWaitAndEndsTheRunWhenItReturns) {
    std::atomic<int> insideResult{-1};
    std::atomic<std::uint32_t> insideMs{0};
    plat::Event callbackDone(true, false);
    kind->seen.inCallback = [&] {
        const std::uint32_t start = plat::TickMs();
        insideResult.store(static_cast<int>(kind->Stop()));
        insideMs.store(plat::TickMs() - start);
        plat::SleepMs(100);  // the run must not end under the callback
        EXPECT_FALSE(kind->Ended());
        callbackDone.Set();
    };
    ASSERT_TRUE(kind->Start(script, 10));
    ASSERT_TRUE(callbackDone.Wait(5000));
    EXPECT_EQ(static_cast<int>(ReceiverThread::Stopped::Deferred), insideResult.load());
    EXPECT_LT(insideMs.load(), kPrompt);
    const std::uint32_t start = plat::TickMs();
    while (!kind->Ended() && plat::TickMs() - start < kPrompt) plat::SleepMs(5);
    EXPECT_TRUE(kind->Ended());
    // The handle is still held: the Stop from outside releases it, at once.
    EXPECT_LT(TimedStop(ReceiverThread::Stopped::Joined), kPrompt);
    EXPECT_EQ(ReceiverThread::Stopped::NotRunning, kind->Stop());
    EXPECT_EQ(1, kind->seen.blocks.load());
    EXPECT_EQ(0, kind->seen.losses.load());
}

TEST_P(ReceiverStop, LossIsReportedOnceAndTheHandleReleasedOnceByTheStop) {
    ASSERT_TRUE(kind->Start(script, 10));
    ASSERT_TRUE(kind->seen.firstBlock.Wait(5000));
    script.endStream.Set();
    ASSERT_TRUE(kind->seen.lost.Wait(5000));
    const std::uint32_t start = plat::TickMs();
    while (!kind->Ended() && plat::TickMs() - start < kPrompt) plat::SleepMs(5);
    EXPECT_TRUE(kind->Ended());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, kind->Stop());
    EXPECT_EQ(ReceiverThread::Stopped::NotRunning, kind->Stop());
    EXPECT_EQ(1, kind->seen.losses.load());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReceiverStop, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

// The owner rule: a callback of one receiver stopping a sibling of the same
// owner does not wait for it (the sibling may be waiting for the caller).
class Sibling final : private ReceiverThread::Body {
public:
    explicit Sibling(const void* owner) : thread_(*this, owner) {}
    ReceiverThread thread_;
    std::function<void()> onTurn;
    plat::Event turned{true, false};

private:
    bool Turn(ReceiverThread& t) override {
        if (onTurn) {
            onTurn();
            onTurn = nullptr;
        }
        turned.Set();
        t.Pause(60000);
        return true;
    }
};

TEST(ReceiverOwner, ASiblingsStopDoesNotWaitAndCallingFromTellsTheOwner) {
    int device = 0, other = 0;
    Sibling a(&device), b(&device), c(&other);
    std::atomic<int> bResult{-1}, cResult{-1};
    std::atomic<bool> fromOwner{false}, fromOther{true};
    a.onTurn = [&] {
        fromOwner.store(ReceiverThread::CallingFrom(&device));
        fromOther.store(ReceiverThread::CallingFrom(&other));
        bResult.store(static_cast<int>(b.thread_.Stop()));
    };
    ASSERT_TRUE(b.thread_.Start());
    ASSERT_TRUE(c.thread_.Start());
    ASSERT_TRUE(a.thread_.Start());
    ASSERT_TRUE(a.turned.Wait(5000));
    EXPECT_TRUE(fromOwner.load());
    EXPECT_FALSE(fromOther.load());
    EXPECT_FALSE(ReceiverThread::CallingFrom(&device));
    EXPECT_EQ(static_cast<int>(ReceiverThread::Stopped::Deferred), bResult.load());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, b.thread_.Stop());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, a.thread_.Stop());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, c.thread_.Stop());
}

// Threads are kept between runs: what a run knows of itself must not leak
// into the next run on the same thread.
class Recorder final : private ReceiverThread::Body {
public:
    explicit Recorder(const void* owner, const void* another = nullptr)
        : thread_(*this, owner), owner_(owner), another_(another) {}
    ReceiverThread thread_;
    std::atomic<int> turns{0};
    std::atomic<std::uint32_t> threadId{0};
    std::atomic<bool> knowsItsOwner{false};
    std::atomic<bool> knowsAnother{true};
    std::function<void()> onTurn;  // run inside the next turn, once
    plat::Event turned{true, false};

private:
    bool Turn(ReceiverThread& t) override {
        ++turns;
        threadId.store(plat::CurrentThreadId());
        knowsItsOwner.store(ReceiverThread::CallingFrom(owner_));
        knowsAnother.store(ReceiverThread::CallingFrom(another_));
        if (onTurn) {
            auto f = std::move(onTurn);
            onTurn = nullptr;
            f();
        }
        turned.Set();
        t.Pause(60000);
        return true;
    }
    const void* const owner_;
    const void* const another_;
};

TEST(ReceiverReuse, AStartRightAfterAStopRunsOnTheKeptThreadAsItselfAlone) {
    int deviceA = 0, deviceB = 0;
    Recorder a(&deviceA), b(&deviceB, &deviceA);
    ASSERT_TRUE(a.thread_.Start());
    ASSERT_TRUE(a.turned.Wait(5000));
    EXPECT_EQ(ReceiverThread::Stopped::Joined, a.thread_.Stop());
    const int aTurns = a.turns.load();
    EXPECT_TRUE(a.thread_.Ended());

    ASSERT_TRUE(b.thread_.Start());
    ASSERT_TRUE(b.turned.Wait(5000));
    // The stopped run's thread, now B's alone: B's body, B's owner.
    EXPECT_EQ(a.threadId.load(), b.threadId.load());
    EXPECT_TRUE(b.knowsItsOwner.load());
    EXPECT_FALSE(b.knowsAnother.load());
    EXPECT_FALSE(b.thread_.Ended());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, b.thread_.Stop());
    EXPECT_EQ(aTurns, a.turns.load());
    EXPECT_FALSE(ReceiverThread::OnReceiverThread());
}

TEST(ReceiverReuse, AStopFromTheCallbackThenAStartRunsAgain) {
    int device = 0;
    Recorder a(&device);
    std::atomic<int> deferred{-1};
    a.onTurn = [&] { deferred.store(static_cast<int>(a.thread_.Stop())); };
    ASSERT_TRUE(a.thread_.Start());
    ASSERT_TRUE(a.turned.Wait(5000));
    EXPECT_EQ(static_cast<int>(ReceiverThread::Stopped::Deferred), deferred.load());
    // Still held until the Stop from outside, which waits for the run's end.
    EXPECT_FALSE(a.thread_.Start());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, a.thread_.Stop());
    EXPECT_TRUE(a.thread_.Ended());

    a.turned.Reset();
    const int before = a.turns.load();
    a.threadId.store(0);
    a.knowsItsOwner.store(false);
    ASSERT_TRUE(a.thread_.Start());
    ASSERT_TRUE(a.turned.Wait(5000));
    EXPECT_GT(a.turns.load(), before);
    EXPECT_NE(0u, a.threadId.load());
    EXPECT_TRUE(a.knowsItsOwner.load());
    EXPECT_EQ(ReceiverThread::Stopped::Joined, a.thread_.Stop());
}

#if defined(__linux__)
int ThreadsOfProcess() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}
#endif

// More streams than threads are kept: every start gets a thread of its own
// while they all run, and all of them stop and start again; once stopped,
// no more than the kept threads are left.
TEST(ReceiverReuse, MoreRunsAtOnceThanThreadsKeptEachOnItsOwnThread) {
    constexpr int kRuns = static_cast<int>(ReceiverThread::kMaxParked) * 2 + 1;
    int device = 0;
#if defined(__linux__)
    // Counted once a receiver has run: a sanitizer starts a thread of its
    // own with the process's second.
    {
        Recorder warm(&device);
        ASSERT_TRUE(warm.thread_.Start());
        ASSERT_TRUE(warm.turned.Wait(5000));
        warm.thread_.Stop();
    }
    const int before = ThreadsOfProcess();
#endif
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<Recorder>> r;
        for (int i = 0; i < kRuns; ++i) {
            r.push_back(std::make_unique<Recorder>(&device));
            ASSERT_TRUE(r.back()->thread_.Start());
        }
        std::vector<std::uint32_t> ids;
        for (auto& x : r) {
            ASSERT_TRUE(x->turned.Wait(5000));
            EXPECT_TRUE(x->knowsItsOwner.load());
            ids.push_back(x->threadId.load());
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end()));
        for (auto& x : r) EXPECT_EQ(ReceiverThread::Stopped::Joined, x->thread_.Stop());
#if defined(__linux__)
        EXPECT_LE(ThreadsOfProcess(), before + static_cast<int>(ReceiverThread::kMaxParked));
#endif
    }
}

}  // namespace
