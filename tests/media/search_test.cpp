/*
 * Runs the recorder file search against a simulated recorder and checks both the request bytes and
 * the record list handed back. Each test scripts the simulator's answer or fills its catalogue,
 * calls the search, usually through one helper that asks for a whole day, and compares the result
 * with the simulator's own record bytes. Failures are covered as well: refusals, malformed or cut
 * answers, null arguments, a stopped recorder and a silent one. Several of these start with a
 * result of -1 and null, so that a failed search can be seen to leave it alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZuDvrNet.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

class Search : public RecordingsTest {
protected:
    // Searches all of 24 December 2026. The selectors default to 0, and the result is the search's
    // own return value.
    ZuResult Run(RecordFileResult* out, int32_t selectorA = 0, int32_t selectorB = 0) {
        std::tm from = Tm(2026, 12, 24, 0, 0, 0), to = Tm(2026, 12, 24, 23, 59, 59);
        return ZU_DVR_NET_SearchAVFileList(device, selectorA, &from, &to, nullptr, 0, selectorB, out);
    }
    // The records must be the recorder's, byte for byte and in its order.
    void ExpectRecords(const RecordFileResult& r, const std::vector<sim::RecordedFile>& files) {
        // A wrong count ends the helper here, before the loop could read past the records that
        // were returned.
        ASSERT_EQ(static_cast<int32_t>(files.size()), r.count);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::vector<unsigned char> want = sim::RecordingService::FileRecord(files[i]);
            EXPECT_EQ(0, std::memcmp(want.data(), &r.records[i], want.size())) << files[i].name;
        }
    }
};

TEST_F(Search, RequestCarriesSelectorsDateAndTimes) {
    // The end's date differs from the start's in year, month and day, so sending any part of it
    // would show in the bytes compared below.
    std::tm from = Tm(2026, 3, 7, 8, 9, 10), to = Tm(2031, 11, 30, 21, 22, 23);  // the end's date is not sent
    RecordFileResult r{};
    ASSERT_EQ(0, ZU_DVR_NET_SearchAVFileList(device, 0x11223344, &from, &to, nullptr, 99, 0x55667788, &r));
    auto requests = sim.Requests(9);
    ASSERT_EQ(1u, requests.size());
    const sim::Request& q = requests[0];
    EXPECT_EQ(1u, q.BE32(0));
    EXPECT_EQ(40u, q.BE32(16));
    // The second selector travels first. Both are little-endian, unlike the big-endian header
    // fields checked above.
    EXPECT_EQ(0x55667788u, q.LE32(20));
    EXPECT_EQ(0x11223344u, q.LE32(24));
    // The year is sent as 2026 - 2000 = 26, then month, day and start time, then only the time of
    // the end. These 9 bytes begin at 28, so everything from 37 on must be zero; the 99 passed in
    // the call must not appear there.
    const unsigned char fields[] = {26, 3, 7, 8, 9, 10, 21, 22, 23};
    EXPECT_EQ(0, std::memcmp(fields, q.raw.data() + 28, sizeof fields));
    for (std::size_t i = 37; i < q.raw.size(); ++i) ASSERT_EQ(0, q.raw[i]) << i;
}

TEST_F(Search, ListsTheRecordersFilesOfTheDayAndChannel) {
    RecordFileResult r{};
    // The selector is a bit mask of channels: 1 << 3 = 8 asks for channel 3 alone.
    ASSERT_EQ(0, Run(&r, 1 << 3));
    std::vector<sim::RecordedFile> want;
    for (const sim::RecordedFile& f : recordings.Catalogue().Day(2026, 12, 24))
        if (f.channel == 3) want.push_back(f);
    // Guards the comparison: with an empty expected list it would prove nothing.
    ASSERT_EQ(6u, want.size());
    ExpectRecords(r, want);
    // Records stay where they are until the next search replaces them.
    ASSERT_EQ(0, Run(&r, 1 << 5));
    EXPECT_EQ(6, r.count);
    EXPECT_EQ(0, std::strncmp(r.records[0].fileName, "ch05_", 5));
}

struct AnswerCase {
    const char* name;
    int files;
    std::uint32_t extraBytes;
    bool headInPieces;
};

TEST_F(Search, AnswerShapes) {
    // A record takes 148 bytes, and the count is the number of whole ones. Three files and 147
    // extra bytes make 591, which is 3 records with 147 bytes left over; 100 bytes alone give a
    // count of 0.
    const AnswerCase cases[] = {
        {"no records", 0, 0, false},          {"one record", 1, 0, false},
        {"remainder of 147 bytes", 3, 147, false}, {"remainder of 1 byte", 2, 1, false},
        {"head in pieces", 4, 0, true},       {"remainder alone", 0, 100, true},
    };
    // Without the generated files, the answer holds just what each case adds.
    recordings.Catalogue().SetGenerated(false);
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        recordings.Catalogue().Clear();
        std::vector<sim::RecordedFile> files;
        for (int i = 0; i < c.files; ++i) {
            files.push_back(File("file-" + std::to_string(i) + ".264", i, 1000u + static_cast<std::uint32_t>(i)));
            recordings.Catalogue().Add(files.back());
        }
        sim::SearchScript script;
        script.extraBytes = c.extraBytes;
        script.headInPieces = c.headInPieces;
        recordings.ScriptSearch(script);
        RecordFileResult r{-1, nullptr};
        ASSERT_EQ(0, Run(&r));
        // Even an answer without records gives a pointer that is not null.
        ASSERT_NE(nullptr, r.records);
        ExpectRecords(r, files);
    }
}

TEST_F(Search, RecorderRefusalIsReturnedExactly) {
    // The codes cover both signs and the largest positive value; 0x80010008 comes back as
    // -2147418104. None may be turned into one of the library's own errors.
    for (int32_t code : {7, -5, 0x7FFFFFFF, static_cast<int32_t>(0x80010008u)}) {
        sim::SearchScript script;
        script.refuseWith = code;
        recordings.ScriptSearch(script);
        RecordFileResult r{-1, nullptr};
        EXPECT_EQ(code, Run(&r));
        EXPECT_EQ(-1, r.count);
        EXPECT_EQ(nullptr, r.records);
    }
}

struct BadAnswer {
    const char* name;
    sim::SearchScript script;
};

TEST_F(Search, BrokenAnswersAreReceiveFailures) {
    std::vector<BadAnswer> cases(4);
    cases[0].name = "packSize below the head";
    // The head alone is 8 bytes, so a size of 4 can't be right.
    cases[0].script.packSize = 4;
    cases[1].name = "packSize above the buffer";
    // One byte more than the 1048576 the buffer holds.
    cases[1].script.packSize = 1048577;
    cases[2].name = "closed before packSize bytes";
    // The connection ends after the head and three whole records, 452 bytes. Records that did
    // arrive are still not reported.
    cases[2].script.closeAfter = 8 + 148 * 3;
    cases[3].name = "closed without an answer";
    cases[3].script.closeAtOnce = true;
    for (const BadAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        recordings.ScriptSearch(c.script);
        RecordFileResult r{-1, nullptr};
        EXPECT_EQ(ERR_RECEIVE, Run(&r));
        EXPECT_EQ(-1, r.count);
    }
}

TEST_F(Search, AnswerFillingTheWholeBufferIsRead) {
    sim::SearchScript script;
    // This is 1034360 bytes: 6988 more records and 136 bytes that don't make one. The expected
    // count is therefore 96 + 6988 = 7084.
    script.extraBytes = 1048576 - 8 - 96 * 148;  // the generated day holds 96 files
    recordings.ScriptSearch(script);
    RecordFileResult r{};
    ASSERT_EQ(0, Run(&r));
    EXPECT_EQ(96 + static_cast<int32_t>(script.extraBytes / 148), r.count);
}

// Each call has exactly one null among the device, the two times and the result; the closing check
// shows that none of them reached the recorder.
TEST_F(Search, ArgumentChecksSendNothing) {
    std::tm t = Tm(2026, 12, 24, 0, 0, 0);
    RecordFileResult r{};
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SearchAVFileList(nullptr, 0, &t, &t, nullptr, 0, 0, &r));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SearchAVFileList(device, 0, nullptr, &t, nullptr, 0, 0, &r));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SearchAVFileList(device, 0, &t, nullptr, nullptr, 0, 0, &r));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_SearchAVFileList(device, 0, &t, &t, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(sim.Requests(9).empty());
}

TEST_F(Search, RecorderGoneIsAConnectFailure) {
    // The device is already open, so the error comes from the search's own attempt to connect.
    sim.Stop();
    RecordFileResult r{-1, nullptr};
    EXPECT_EQ(ERR_CONNECT, Run(&r));
    EXPECT_EQ(-1, r.count);
}

// Takes the 30 s the search waits for an answer.
TEST_F(Search, SilentRecorderIsGivenUpAfter30Seconds) {
    sim::SearchScript script;
    script.silent = true;
    recordings.ScriptSearch(script);
    RecordFileResult r{-1, nullptr};
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(ERR_RECEIVE, Run(&r));
    const std::uint32_t took = plat::TickMs() - start;
    // The lower bound leaves 500 ms for coarse timers. The upper one would catch a second wait,
    // which would take about 60 s.
    EXPECT_GE(took, 29500u);
    EXPECT_LT(took, 40000u);
}

}  // namespace
