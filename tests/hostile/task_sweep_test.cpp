// A download task against a hostile recorder: the task's answer (its head,
// the announced size, the file's bytes) cut at every byte offset and then
// closed or stalled.  The task must end on its own within its wait, or at
// once when it is ended, hand its callback only the answer's own bytes in
// the documented order, and leave no connection open.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/hostile_peer.h"
#include "support/recordings_fixture.h"

using namespace hostile;

namespace {

constexpr std::int32_t kAccepted = 9;
constexpr std::size_t kHead = 12;  // the head and the announced size
constexpr std::size_t kData = 40;
constexpr std::int32_t kAnnounced = 1000;
// A task's every read waits this long for bytes.
constexpr std::uint32_t kReadWaitMs = 10000;
constexpr std::uint32_t kEndBoundMs = 2000 + kSlackMs;

const Bytes& Whole() {
    static const Bytes whole = [] {
        Bytes b = Announcing(kHead, 0, kHead);
        PutLE32(b.data() + 8, kAnnounced);
        for (std::size_t i = 0; i < kData; ++i) b.push_back(static_cast<unsigned char>(0x60 + i));
        return b;
    }();
    return whole;
}

struct TaskOutcome {
    Outcome base;
    std::vector<test::BlockLog::Call> calls;
    Bytes bytes;
    int callsAfterEnd = 0;
};

// One task against a recorder of its own.  Once the head is in, a stall
// holds the task in its reads: it is ended then, after the bytes that came,
// and must return at once.
TaskOutcome Play(std::size_t cut, Ending ending) {
    TaskOutcome o;
    sim::RecorderSim s;
    s.AddUser(test::kUser, test::kPassword, kAccepted);
    if (!s.Start()) return o;
    std::int32_t type = 0, subType = 0, result = 0;
    DeviceHandle d = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), test::kUser, test::kPassword, &type,
                                            &subType, &result, 0);
    if (!d) return o;
    s.SetHandler(7, Cut(Whole(), cut, ending));
    test::BlockLog log;
    const bool headIn = cut >= kHead;
    const std::size_t dataIn = headIn ? cut - kHead : 0;
    const std::uint32_t start = plat::TickMs();
    void* task = ZU_DVR_NET_BeginDownloadTask(d, "ch00_20261224_000000.264", 0, 1, 2, 3, &test::BlockLog::Callback,
                                              log.User());
    // Closed before the device: the task goes on without it.
    ZU_DVR_NET_Close_Device(d);
    if (!task) return o;
    o.base.code = 0;
    if (ending == Ending::Stall && headIn) {
        test::WaitUntil([&] { return log.Bytes().size() >= dataIn; }, kReadWaitMs);
        ZU_DVR_NET_EndDownloadTask(task);
    } else {
        log.WaitForEnd(kReadWaitMs + kSlackMs + kEndBoundMs);
        ZU_DVR_NET_EndDownloadTask(task);
    }
    o.base.ms = plat::TickMs() - start;
    o.base.closed = s.WaitForConnectionsClosed(s.Accepted(), 10000);
    s.Stop();
    o.calls = log.Calls();
    o.bytes = log.Bytes();
    o.callsAfterEnd = log.callsAfterEnd.load();
    return o;
}

class TaskSweep : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override { zu::SetLogFolderForTesting(logs.Folder().c_str()); }
    void TearDown() override { zu::SetLogFolderForTesting(nullptr); }
    test::TempFolder logs;
};

TEST_P(TaskSweep, EveryCut) {
    const Ending ending = GetParam();
    std::vector<std::size_t> cuts = Offsets(Whole().size());
    cuts.push_back(Whole().size());
    std::vector<TaskOutcome> outcomes(cuts.size());
    RunAll(
        cuts.size(),
        [&](std::size_t i) {
            outcomes[i] = Play(cuts[i], ending);
            return Outcome{};
        },
        128);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::size_t cut = cuts[i];
        const TaskOutcome& o = outcomes[i];
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ASSERT_EQ(0, o.base.code) << "no task was made";
        const bool headIn = cut >= kHead;
        // What the callback must have seen: the file's bytes that came, and
        // only on a head that was whole; then the recorder's close; then the
        // end, unless the task was ended from outside.
        const Bytes data = headIn ? Bytes(Whole().begin() + kHead, Whole().begin() + cut) : Bytes();
        EXPECT_EQ(data, o.bytes) << "the callback got other bytes than the file's";
        const bool endedFromOutside = ending == Ending::Stall && headIn;
        const bool closedNotice = ending == Ending::Close && headIn;
        std::size_t k = 0;
        for (; k < o.calls.size() && o.calls[k].length > 0; ++k) {
            EXPECT_EQ(kAnnounced, o.calls[k].totalLength);
            EXPECT_FALSE(o.calls[k].nullData);
        }
        if (closedNotice) {
            ASSERT_LT(k, o.calls.size()) << "no close notice";
            EXPECT_EQ(0, o.calls[k].length);
            EXPECT_EQ(0, o.calls[k].totalLength);
            EXPECT_TRUE(o.calls[k].nullData);
            ++k;
        }
        if (!endedFromOutside) {
            ASSERT_LT(k, o.calls.size()) << "no end";
            EXPECT_EQ(-1, o.calls[k].length);
            EXPECT_EQ(-3, o.calls[k].totalLength);
            EXPECT_TRUE(o.calls[k].nullData);
            ++k;
        }
        EXPECT_EQ(k, o.calls.size()) << "calls beyond the documented order";
        EXPECT_EQ(0, o.callsAfterEnd);
        const std::uint32_t bound = ending == Ending::Close ? kClosedBoundMs
                                    : endedFromOutside   ? kEndBoundMs + kClosedBoundMs
                                                         : kReadWaitMs + kSlackMs;
        EXPECT_LE(o.base.ms, bound);
        EXPECT_TRUE(o.base.closed) << "a connection was left open";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TaskSweep, ::testing::Values(Ending::Close, Ending::Stall),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(Name(i.param)); });

}  // namespace
