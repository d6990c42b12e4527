// The answers of the recordings' requests, the device commands, the
// configuration block's read and write, and talk against a hostile recorder: each whole answer
// cut at every byte offset and then closed or stalled.  Every call must end
// with its documented code within its wait, close its connections, and hand
// the caller nothing but the answer's own bytes, and only on success.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "support/hostile_peer.h"
#include "support/recorder_fixture.h"

using namespace hostile;

namespace {

// The code registered for the test user in Play, where the open has to succeed before a request
// can be swept.
constexpr std::int32_t kAccepted = 9;
constexpr std::int32_t kTalkFailed = -1;
constexpr std::int32_t kRecordRefused = -1;
constexpr std::size_t kRecordInfo = 148;  // one search record
constexpr std::size_t kConfigWritten = 3000;

// Talk needs an audio callback to open, but the TalkOpen row looks at the returned code and not at
// sound, so the blocks are dropped.
void ZU_STDCALL NoAudio(ZuUserWord, TalkAudioBlock*) {}

// The factor 7 is odd, so the values repeat only after 256 bytes and neighbours always differ.
// Data shifted or taken from the wrong offset therefore shows up in a comparison: Mark(0) is 0x30,
// Mark(1) is 0x37, and Mark(100) is 748 modulo 256, or 0xEC.
unsigned char Mark(std::size_t i) { return static_cast<unsigned char>(0x30 + i * 7); }

// An answer: head announcing 8 + body bytes with errorcode 0, the body marked.
Bytes Answer(std::size_t body) {
    Bytes b = Announcing(static_cast<std::uint32_t>(8 + body), 0, 8 + body);
    for (std::size_t i = 0; i < body; ++i) b[8 + i] = Mark(i);
    return b;
}

// Declared ahead because Call takes a Row and Row in turn holds a Call.
struct Row;
using Call = std::function<void(DeviceHandle, const Row&, Outcome&)>;

// One request under test: what the recorder answers, how the library is called, and what a cut
// answer must give. Play runs a row for one cut and one ending; EveryCut judges the outcome.
struct Row {
    const char* name;
    std::uint32_t command;
    Bytes whole;
    // A stalled answer must end within this plus kSlackMs, so it has to follow the library's own
    // wait: too small a value fails a correct call.
    std::uint32_t waitMs;  // the call's wait for one read
    // What a cut answer gives, by how it ends and how much of it came.
    std::function<std::int32_t(Ending, std::size_t)> cut;
    // Rows without output to compare leave intact as Outcome sets it up and are judged by code,
    // time and closed connections.
    Call call;  // sets code and intact
    // The recorder's side, when the cut answer is not the first thing it
    // sends (none: the answer cut at once).
    std::function<sim::RecorderSim::CommandHandler(std::size_t cut, Ending)> peer = nullptr;
};

// A block read: the body returns into the caller's block, and only then.
Row BlockRead(const char* name, std::uint32_t command, std::size_t size,
              ZuResult(ZU_STDCALL* read)(DeviceHandle, void*)) {
    // The lambda copies size and read, since the row is used long after this function has
    // returned.
    return {name, command, Answer(size), 5000, [](Ending, std::size_t) { return ERR_RECEIVE; },
            [size, read](DeviceHandle d, const Row&, Outcome& o) {
                Guarded block(size);
                o.code = read(d, block.data());
                // The expectation starts as the untouched fill, so after a failure a single byte
                // written into the block is enough to fail the row. After success every byte must
                // be the answer's.
                Bytes want(size, Guarded::kMark);
                if (o.code == 0)
                    for (std::size_t i = 0; i < size; ++i) want[i] = Mark(i);
                o.intact = block.GuardsIntact() && block.Inside() == want;
            }};
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.push_back(BlockRead("ColourRead", 29, 32, &ZU_DVR_NET_GetChannelColor));
    rows.push_back(BlockRead("AccessRead", 32, 480, &ZU_DVR_NET_GetAccessRight));
    rows.push_back({"Calendar", 17, Answer(4), 5000, [](Ending, std::size_t) { return ERR_RECEIVE; },
                    [](DeviceHandle d, const Row&, Outcome& o) {
                        DvrDate date{};
                        date.year = 26;
                        date.month = 12;
                        // A value the answer cannot produce, so a word written despite a failure
                        // is noticed.
                        std::int32_t word = 0x5A5A5A5A;
                        o.code = ZU_DVR_NET_GetVideoFileCalendar(d, date, 0, &word);
                        // The four body bytes are read as a little-endian word: 0x30, 0x37, 0x3E,
                        // 0x45 give 0x453E3730. The last byte is widened to unsigned before its
                        // shift, since a byte of 0x80 or more would run into the sign bit of an
                        // int.
                        const std::int32_t want = o.code == 0 ? static_cast<std::int32_t>(
                                                                    Mark(0) | Mark(1) << 8 | Mark(2) << 16 |
                                                                    static_cast<std::uint32_t>(Mark(3)) << 24)
                                                              : 0x5A5A5A5A;
                        o.intact = word == want;
                    }});
    rows.push_back({"Snapshot", 34, Answer(300), 5000, [](Ending, std::size_t) { return ERR_RECEIVE; },
                    [](DeviceHandle d, const Row&, Outcome& o) {
                        constexpr std::size_t kRoom = 204792;
                        Guarded picture(kRoom);
                        // Replaces the fill inside the guards with zeros, which the failure check
                        // below relies on.
                        std::fill(picture.data(), picture.data() + kRoom, 0);
                        std::int32_t length = 0;
                        o.code = ZU_DVR_NET_Snapshot(d, 3, reinterpret_cast<char*>(picture.data()), &length);
                        bool same = picture.GuardsIntact();
                        if (o.code == 0) {
                            same = same && length == 300;
                            for (std::size_t i = 0; same && i < 300; ++i) same = picture.data()[i] == Mark(i);
                        } else {
                            // A failure must leave both the length and the picture's first byte at
                            // the 0 they were given above.
                            same = same && length == 0 && picture.data()[0] == 0;
                        }
                        o.intact = same;
                    }});
    {
        // The head carries a decimal text and the size of the data behind it.
        Bytes config = Answer(24);
        // The four characters are copied without their NUL. The byte after them stays Mark(4),
        // which is 0x4C and no digit, so 42 has to be read from text that is not terminated.
        const char text[] = "  42";
        std::copy(text, text + 4, config.begin() + 8);
        // The last word of the 32-byte head holds the size of the data. The head announces only
        // itself, 32 bytes, while the whole answer is 48, so the sweep cuts inside the head and
        // inside the data.
        PutLE32(config.data() + 28, 16);
        // Numbering from 100 gives the data other bytes than the head has at the same positions,
        // so a copy begun at the wrong place is told apart.
        for (std::size_t i = 0; i < 16; ++i) config.push_back(Mark(100 + i));
        rows.push_back({"ConfigurationRead", 14, config, 5000, [](Ending, std::size_t) { return ERR_RECEIVE; },
                        [](DeviceHandle d, const Row&, Outcome& o) {
                            ConfigBlock block{};
                            o.code = ZU_DVR_NET_GetAllConfigParaEx(d, &block);
                            bool same = true;
                            if (o.code == 0) {
                                same = block.size == 16 && block.textNumber == 42 && block.data;
                                for (std::size_t i = 0; same && i < 16; ++i)
                                    same = static_cast<unsigned char*>(block.data)[i] == Mark(100 + i);
                            }
                            o.intact = same;
                        }});
    }
    {
        // The configuration write: the announcement's answer, then the data
        // raw, then the data's answer.  The recorder accepts only the data
        // it was given.
        struct Written {
            // Both sides build the data here: the call sends it and the simulated recorder
            // compares what arrived against it.
            static Bytes Data() {
                Bytes d(kConfigWritten);
                for (std::size_t i = 0; i < d.size(); ++i) d[i] = Mark(200 + i);
                return d;
            }
            static void Call(DeviceHandle d, const Row&, Outcome& o) {
                Bytes data = Data();
                ConfigBlock block{};
                block.size = static_cast<std::int32_t>(data.size());
                block.data = data.data();
                o.code = ZU_DVR_NET_SetAllConfigParaEx(d, &block);
                // Compared with a fresh copy, because the write must not change the caller's data.
                o.intact = data == Data();
            }
        };
        // The cut falls in the announcement's answer or in the data's; a
        // whole answer lets the exchange go on as the recorder would.
        auto peer = [](bool inAnnouncement) {
            // Everything is captured by value: the handler runs after both enclosing lambdas have
            // returned.
            return [inAnnouncement](std::size_t cut, Ending ending) -> sim::RecorderSim::CommandHandler {
                return [inAnnouncement, cut, ending](sim::RecorderSim& s, sim::Connection& c,
                                                     const sim::Request& r) {
                    const Bytes ok = Answer(0);
                    // A cut below 8 ends the exchange here. A cut of 8, the whole answer, falls
                    // through, so the data is still read and answered.
                    if (inAnnouncement && cut < ok.size()) return Cut(ok, cut, ending)(s, c, r);
                    Bytes data(kConfigWritten);
                    // The data follows raw, without a head, so exactly its known size is read. If
                    // the connection fails first, there is nobody left to answer.
                    if (!c.WriteAll(ok) || !c.ReadExact(data.data(), data.size())) return;
                    Bytes whole = ok;
                    // Wrong data turns the head's errorcode nonzero, so the mismatch reaches the
                    // test through the code the call returns.
                    if (data != Written::Data()) PutLE32(whole.data() + 4, 0x0BAD);
                    // In the announcement row this second answer goes out in full, as its cut was
                    // already used up; in the other row the cut applies here.
                    Cut(whole, inAnnouncement ? whole.size() : cut, ending)(s, c, r);
                };
            };
        };
        // Both rows use the same command and call; they differ in where the cut falls and in the
        // wait, which is longer for the answer to the data.
        for (bool inAnnouncement : {true, false}) {
            Row row{inAnnouncement ? "ConfigurationWriteAnnouncement" : "ConfigurationWriteAnswer",
                    15,
                    Answer(0),
                    inAnnouncement ? 5000u : 15000u,
                    [](Ending, std::size_t) { return ERR_RECEIVE; },
                    &Written::Call};
            row.peer = peer(inAnnouncement);
            rows.push_back(row);
        }
    }
    // Any four bytes are the recorder's consent; fewer are a failure.
    rows.push_back({"Shutdown", 18, Answer(0), 5000,
                    [](Ending, std::size_t got) { return got >= 4 ? 0 : ERR_CONNECT; },
                    [](DeviceHandle d, const Row&, Outcome& o) { o.code = ZU_DVR_NET_ShutDownMachine(d, 1); }});
    rows.push_back({"Search", 9, Answer(kRecordInfo), 30000, [](Ending, std::size_t) { return ERR_RECEIVE; },
                    [](DeviceHandle d, const Row&, Outcome& o) {
                        std::tm from{}, to{};
                        // A tm counts years from 1900, so 126 is 2026; the month stays 0, January.
                        // The search covers the 24th from hour 0 to hour 23.
                        from.tm_year = to.tm_year = 126;
                        from.tm_mday = to.tm_mday = 24;
                        to.tm_hour = 23;
                        RecordFileResult result{};
                        // An impossible count, which distinguishes a result left alone after a
                        // failure from one set to 0.
                        result.count = -7;
                        o.code = ZU_DVR_NET_SearchAVFileList(d, 0, &from, &to, nullptr, 0, 0, &result);
                        // The body is exactly one record long, so a success must report one.
                        bool same = o.code == 0 ? result.count == 1 && result.records : result.count == -7;
                        if (o.code == 0)
                            for (std::size_t i = 0; same && i < kRecordInfo; ++i)
                                same = reinterpret_cast<const unsigned char*>(result.records)[i] == Mark(i);
                        o.intact = same;
                    }});
    {
        // The download's answer: a head whose body starts with the file's length.
        Bytes download = Answer(4);
        // Overwrites the four marked bytes with the length. No file data follows, so the row tests
        // the start of the download and not its content.
        PutLE32(download.data() + 8, 1000);
        rows.push_back({"Download", 7, download, 5000, [](Ending, std::size_t) { return ERR_RECEIVE; },
                        [](DeviceHandle d, const Row&, Outcome& o) {
                            o.code = ZU_DVR_NET_VodDownloadClipVMS(d, "ch00_20261224_000000.264", 0, 0, 0, 0);
                            // Called whether or not the download started, so that its connection
                            // can end before Play checks that all are closed.
                            ZU_DVR_NET_StopDownLoadVideoFile(d);
                        }});
    }
    {
        Bytes record = Answer(4);
        PutLE32(record.data() + 8, 1000);
        // The one row whose code depends on the ending: a stall gives ERR_RECEIVE, a closed
        // connection kRecordRefused.
        rows.push_back({"RecordData", 33, record, 10000,
                        [](Ending e, std::size_t) { return e == Ending::Stall ? ERR_RECEIVE : kRecordRefused; },
                        [](DeviceHandle d, const Row&, Outcome& o) {
                            ZuSystemTime from{}, to{};
                            from.wYear = to.wYear = 2026;
                            from.wMonth = to.wMonth = 12;
                            from.wDay = to.wDay = 24;
                            to.wHour = 1;
                            o.code = ZU_DVR_NET_GetRecordDataByTime(d, 0, from, to);
                            ZU_DVR_NET_StopRecordData(d, 0);
                        }});
    }
    rows.push_back({"TalkOpen", 27, Answer(0), 10000, [](Ending, std::size_t) { return kTalkFailed; },
                    [](DeviceHandle d, const Row&, Outcome& o) {
                        TalkParam param{};
                        o.code = ZU_DVR_NET_OpenTalk(d, &param, &NoAudio, 0);
                        ZU_DVR_NET_CloseTalk(d, &param);
                    }});
    return rows;
}

// Built once, on first use, and constant afterwards, so the parallel cases can share it and a
// Sweep need only hold an index into it.
const std::vector<Row>& TheRows() {
    static const std::vector<Row> rows = Rows();
    return rows;
}

// Runs one case with a recorder and device of its own, so that many can run at the same time. If
// the recorder does not start or the open fails, the outcome is returned as it was set up.
Outcome Play(const Row& row, Ending ending, std::size_t cut) {
    Outcome o;
    sim::RecorderSim s;
    s.AddUser(test::kUser, test::kPassword, kAccepted);
    if (!s.Start()) return o;
    std::int32_t type = 0, subType = 0, result = 0;
    DeviceHandle d = ZU_DVR_NET_Open_Device(s.Address().c_str(), s.Port(), test::kUser, test::kPassword, &type,
                                            &subType, &result, 0);
    if (!d) return o;
    // Set after the open, so the login is answered normally. A row without a peer has its first
    // answer cut.
    s.SetHandler(row.command, row.peer ? row.peer(cut, ending) : Cut(row.whole, cut, ending));
    const std::uint32_t start = plat::TickMs();
    // Only the call is timed, including the stop or close that some rows make inside it.
    row.call(d, row, o);
    o.ms = plat::TickMs() - start;
    ZU_DVR_NET_Close_Device(d);
    // Comes after the device is closed, since the device's own connection counts among the
    // accepted ones.
    o.closed = s.WaitForConnectionsClosed(s.Accepted(), 10000);
    s.Stop();
    return o;
}

// Stalls wait side by side, up to this many in one program.
constexpr std::size_t kPerShard = 128;

// One test instance: a row, an ending, and which of the row's equal shares of cuts it runs.
struct Sweep {
    std::size_t row;
    Ending ending;
    std::size_t shard;
    std::size_t shards;
};
// GoogleTest finds this by the argument's type and uses it to show the parameter in its messages.
void PrintTo(const Sweep& s, std::ostream* os) { *os << TheRows()[s.row].name << " " << Name(s.ending); }

// Sends the library's log to a temporary folder for each test. TearDown resets it while the folder
// still exists, as members are destroyed later.
class CommandSweep : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override { zu::SetLogFolderForTesting(logs.Folder().c_str()); }
    void TearDown() override { zu::SetLogFolderForTesting(nullptr); }
    test::TempFolder logs;
};

TEST_P(CommandSweep, EveryCut) {
    const Row& row = TheRows()[GetParam().row];
    const Ending ending = GetParam().ending;
    std::vector<std::size_t> all = Offsets(row.whole.size());
    all.push_back(row.whole.size());  // the whole answer
    std::vector<std::size_t> cuts;
    // Takes every shards-th entry starting at shard: with 3 shards, shard 1 runs entries 1, 4, 7
    // and so on. Together the shards cover each entry once.
    for (std::size_t i = GetParam().shard; i < all.size(); i += GetParam().shards) cuts.push_back(all[i]);
    const auto outcomes = RunAll(
        cuts.size(), [&](std::size_t i) { return Play(row, ending, cuts[i]); }, kPerShard);
    // A closed connection is noticed at once, so its bound does not depend on the row; a stall may
    // use up the row's wait.
    const std::uint32_t bound = ending == Ending::Close ? kClosedBoundMs : row.waitMs + kSlackMs;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const bool whole = cuts[i] == row.whole.size();
        SCOPED_TRACE(whole ? std::string("whole") : "cut at " + std::to_string(cuts[i]));
        // A whole answer must succeed under both endings, whatever happens to the connection after
        // it.
        EXPECT_EQ(whole ? 0 : row.cut(ending, cuts[i]), outcomes[i].code) << std::hex << outcomes[i].code;
        if (!whole) {
            EXPECT_LE(outcomes[i].ms, bound);
        }
        EXPECT_TRUE(outcomes[i].closed) << "a connection was left open";
        EXPECT_TRUE(outcomes[i].intact) << "the caller was handed something else than the answer";
    }
}

std::vector<Sweep> Sweeps() {
    std::vector<Sweep> out;
    for (std::size_t r = 0; r < TheRows().size(); ++r)
        for (Ending e : {Ending::Close, Ending::Stall}) {
            // Must count as EveryCut does, the offsets plus the whole answer, or the shards would
            // be sized for another list.
            const std::size_t cases = Offsets(TheRows()[r].whole.size()).size() + 1;
            // Rounded up, so that a shard's stalls all fit side by side: 309 cases give (309 +
            // 127) / 128 = 3 shards. Closed answers have no wait to share and stay in one.
            const std::size_t shards = e == Ending::Stall ? (cases + kPerShard - 1) / kPerShard : 1;
            for (std::size_t k = 0; k < shards; ++k) out.push_back({r, e, k, shards});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Answers, CommandSweep, ::testing::ValuesIn(Sweeps()),
                         [](const ::testing::TestParamInfo<Sweep>& i) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants each name once, so row names must be unique and free of
                             // spaces; the shard number separates the shares of a row.
                             std::string n = std::string(TheRows()[i.param.row].name) + "_" + Name(i.param.ending);
                             if (i.param.shards > 1) n += "_" + std::to_string(i.param.shard);
                             return n;
                         });

}  // namespace
