// The binary protocol against a hostile recorder: each answer (the open's
// identification, the password check, a live start, the stream sound
// exchange, a device command's read) cut at every byte offset and then closed or stalled, and answers
// that announce the boundary lengths.  The library must return the
// documented code within its bound, close every connection it made and
// write nothing past what it was given; the sanitizer builds add leaks and
// overruns.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/hostile_peer.h"
#include "support/recorder_fixture.h"

using namespace hostile;

namespace {

constexpr std::size_t kIdentifyBlock = 500;
constexpr std::int32_t kAccepted = 9;
constexpr std::uint32_t kLargestBlock = 500;  // the buffer every answer here is read into

enum class Exchange { Identify, Password, LiveStart, StreamSound, DeviceTime };
const char* Name(Exchange e) {
    switch (e) {
        case Exchange::Identify: return "Identification";
        case Exchange::Password: return "PasswordCheck";
        case Exchange::LiveStart: return "LiveStart";
        case Exchange::StreamSound: return "StreamSound";
        case Exchange::DeviceTime: return "DeviceTime";
    }
    return "?";
}
std::uint32_t CommandOf(Exchange e) {
    switch (e) {
        case Exchange::Identify: return 10;
        case Exchange::Password: return 25;
        case Exchange::LiveStart: return 3;
        case Exchange::StreamSound: return 26;
        case Exchange::DeviceTime: return 158;
    }
    return 0;
}

constexpr std::size_t kTimeRecord = 16;  // the date-time record the device-time read returns
unsigned char TimeByte(std::size_t i) { return static_cast<unsigned char>(0x40 + i); }

// What an answer carries behind its head, as the documentation lays it out:
// the stream identifiers of a live start, the date-time record of a
// device-time read.
void FillBody(Exchange e, Bytes& b) {
    if (e == Exchange::LiveStart && b.size() >= 16) {
        PutLE32(b.data() + 8, 0x51000001u);
        PutLE32(b.data() + 12, 0x52000001u);
    }
    if (e == Exchange::DeviceTime)
        for (std::size_t i = 0; i < kTimeRecord && 8 + i < b.size(); ++i) b[8 + i] = TimeByte(i);
}

// The recorder's whole answers.
Bytes WholeAnswer(Exchange e) {
    if (e == Exchange::Identify) {
        Bytes b(kIdentifyBlock, 0);
        PutLE32(b.data(), kIdentifyBlock);
        PutLE32(b.data() + 20, 1);
        b[26] = 150;
        b[27] = 2;
        return b;
    }
    const std::uint32_t length = e == Exchange::LiveStart ? 16 : e == Exchange::DeviceTime ? 8 + kTimeRecord : 8;
    Bytes b = Announcing(length, e == Exchange::Password ? kAccepted : 0);
    FillBody(e, b);
    return b;
}
// What a complete answer gives.
std::int32_t Success(Exchange e) { return e == Exchange::Identify || e == Exchange::Password ? kAccepted : 0; }

// Whether an answer announcing this packSize (and carrying as much) is taken.
// The live start reads into a block of 500 bytes that must keep a byte
// spare; the exchanges may fill theirs; the device-time read needs its
// record behind the head.
bool Taken(Exchange e, std::uint32_t packSize) {
    switch (e) {
        case Exchange::LiveStart: return packSize < kLargestBlock;
        case Exchange::DeviceTime: return packSize >= 8 + kTimeRecord && packSize <= kLargestBlock;
        default: return packSize <= kLargestBlock;
    }
}

struct Case {
    std::string what;
    Bytes answer;
    std::size_t cut;  // bytes written before the ending
    Ending ending;
    std::int32_t expected;
};

// Every offset of the whole answer, then the lengths a response head can
// announce around the limits that the reading must keep.
std::vector<Case> CasesOf(Exchange e, Ending ending) {
    std::vector<Case> cases;
    const Bytes whole = WholeAnswer(e);
    for (std::size_t k : Offsets(whole.size()))
        cases.push_back({"cut at " + std::to_string(k), whole, k, ending, ERR_RECEIVE});
    cases.push_back({"whole", whole, whole.size(), ending, Success(e)});
    if (e == Exchange::Identify) {
        // The block is always 500 bytes: its first word is not looked at.
        for (std::uint32_t announced : {0u, 499u, 501u, 0xFFFFFFFFu}) {
            Bytes b = whole;
            PutLE32(b.data(), announced);
            cases.push_back({"announcing " + std::to_string(announced), b, b.size(), ending, kAccepted});
        }
        return cases;
    }
    const std::int32_t errorcode = e == Exchange::Password ? kAccepted : 0;
    for (std::uint32_t announced : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 25u, kLargestBlock - 1,
                                    kLargestBlock, kLargestBlock + 1, 204800u, 204801u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes b = Announcing(announced, errorcode, kLargestBlock + 8);
        FillBody(e, b);
        const bool taken = Taken(e, announced);
        cases.push_back({"announcing " + std::to_string(announced), b, b.size(), ending,
                         taken ? Success(e) : ERR_RECEIVE});
        // The same announcement with nothing after its head.
        if (announced > 8 && taken)
            cases.push_back({"announcing " + std::to_string(announced) + ", head only", b, 8, ending, ERR_RECEIVE});
    }
    return cases;
}

DeviceHandle OpenOn(sim::RecorderSim& s, std::int32_t* result) {
    std::int32_t type = 0, subType = 0;
    return ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), test::kUser, test::kPassword, &type, &subType,
                                  result, 0);
}

// One case: a recorder of its own, the exchanges before the hostile one as
// usual, the hostile one timed.
Outcome Play(Exchange e, const Case& c) {
    Outcome o;
    sim::RecorderSim s;
    s.AddUser(test::kUser, test::kPassword, kAccepted);
    if (!s.Start()) return o;
    const auto hostile = Cut(c.answer, c.cut, c.ending);
    std::int32_t result = 0;
    DeviceHandle d = nullptr;
    if (e == Exchange::Identify || e == Exchange::Password) {
        s.SetHandler(CommandOf(e), hostile);
        o.code = Timed(&o.ms, [&] {
            d = OpenOn(s, &result);
            return result;
        });
        o.intact = (d != nullptr) == (result == kAccepted);
    } else if (e == Exchange::LiveStart) {
        if (!(d = OpenOn(s, &result))) return o;
        s.SetHandler(CommandOf(e), hostile);
        o.code = Timed(&o.ms, [&] { return ZU_DVR_NET_StartRealAV(d, 0, 0, 0, 0, 0, 0, nullptr, nullptr); });
        // A stream is held exactly when its start succeeded.
        o.intact = (ZU_DVR_NET_StopRealAV(d, 0) == 0) == (o.code == 0);
    } else if (e == Exchange::DeviceTime) {
        if (!(d = OpenOn(s, &result))) return o;
        s.SetHandler(CommandOf(e), hostile);
        Guarded record(kTimeRecord);
        o.code = Timed(&o.ms, [&] { return ZU_DVR_NET_GetDeviceDataTime(d, record.data()); });
        // The record is written after success only, and with the answer's bytes.
        Bytes want(kTimeRecord, Guarded::kMark);
        if (o.code == 0)
            for (std::size_t i = 0; i < kTimeRecord; ++i) want[i] = TimeByte(i);
        o.intact = record.GuardsIntact() && record.Inside() == want;
    } else {
        if (!(d = OpenOn(s, &result))) return o;
        if (ZU_DVR_NET_StartRealAV(d, 0, 0, 0, 0, 0, 0, nullptr, nullptr) == 0) {
            s.SetHandler(CommandOf(e), hostile);
            o.code = Timed(&o.ms, [&] { return ZU_DVR_NET_OpenStreamSound(d, 0); });
            o.intact = ZU_DVR_NET_StopRealAV(d, 0) == 0;
        }
    }
    if (d) ZU_DVR_NET_Close_Device(d);
    o.closed = s.WaitForConnectionsClosed(1, 10000);
    s.Stop();
    return o;
}

struct Sweep {
    Exchange exchange;
    Ending ending;
    int shard;
    int shards;
};
void PrintTo(const Sweep& s, std::ostream* os) { *os << Name(s.exchange) << " " << Name(s.ending); }

class MediaSweep : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override { zu::SetLogFolderForTesting(logs.Folder().c_str()); }
    void TearDown() override { zu::SetLogFolderForTesting(nullptr); }
    test::TempFolder logs;
};

TEST_P(MediaSweep, EveryCutAndAnnouncedLength) {
    const Sweep& sw = GetParam();
    std::vector<Case> all = CasesOf(sw.exchange, sw.ending);
    std::vector<Case> cases;
    for (std::size_t i = static_cast<std::size_t>(sw.shard); i < all.size(); i += static_cast<std::size_t>(sw.shards))
        cases.push_back(all[i]);
    const auto outcomes = RunAll(
        cases.size(), [&](std::size_t i) { return Play(sw.exchange, cases[i]); },
        sw.ending == Ending::Stall ? 128 : 32);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].expected, outcomes[i].code) << std::hex << outcomes[i].code;
        EXPECT_LE(outcomes[i].ms, Bound(sw.ending));
        EXPECT_TRUE(outcomes[i].closed) << "a connection was left open";
        EXPECT_TRUE(outcomes[i].intact) << "handle, stream or the caller's memory does not match the result";
    }
}

std::vector<Sweep> Sweeps() {
    std::vector<Sweep> out;
    for (Exchange e : {Exchange::Identify, Exchange::Password, Exchange::LiveStart, Exchange::StreamSound,
                       Exchange::DeviceTime})
        for (Ending end : {Ending::Close, Ending::Stall}) {
            // The identification's 500 stalls in shards, so that they wait side by side.
            const int shards = e == Exchange::Identify && end == Ending::Stall && !kSample ? 4 : 1;
            for (int k = 0; k < shards; ++k) out.push_back({e, end, k, shards});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Answers, MediaSweep, ::testing::ValuesIn(Sweeps()),
                         [](const ::testing::TestParamInfo<Sweep>& i) {
                             std::string n = std::string(Name(i.param.exchange)) + "_" + Name(i.param.ending);
                             if (i.param.shards > 1) n += "_" + std::to_string(i.param.shard);
                             return n;
                         });

}  // namespace
