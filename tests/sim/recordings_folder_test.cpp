// The simulator's reading of real recordings: file names, the part of each
// file that a span of record data takes, H.264 pictures and where a cut may
// fall, and the masking of passwords in a client's byte stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/media/h264_access_units.h"
#include "sim/media/h264_frame_rate.h"
#include "sim/recorder/secrets.h"
#include "sim/recordings/record_span.h"
#include "sim/recordings/recordings_folder.h"
#include "sim/replay/replay_request_check.h"

namespace {

TEST(RecordingNames, FormsThatAreAndAreNotRecordings) {
    // The defaults let a rejected name be listed with just its text and false. Times are seconds
    // since midnight: 10:09:59 is 36000 + 540 + 59 = 36599.
    struct Case {
        const char* name;
        bool ok;
        int channel = 0, year = 0, month = 0, day = 0;
        std::uint32_t start = 0, end = 0;
    } cases[] = {
        {"ch03_20261224_100000-100959.264", true, 3, 2026, 12, 24, 36000, 36599},
        {"ch15_20270101_000000-235959.h264", true, 15, 2027, 1, 1, 0, 86399},
        {"ch00_20261224_120000-120000.264", true, 0, 2026, 12, 24, 43200, 43200},
        {"ch16_20261224_100000-100959.264", false},  // no channel 16
        {"ch03_20261324_100000-100959.264", false},  // month 13
        {"ch03_20261224_106000-106959.264", false},  // minute 60
        {"ch03_20261224_101000-100000.264", false},  // ends before it starts
        {"ch03_20261224_100000-100959.mp4", false},
        {"ch03_20261224_100000-100959.264.bak", false},
        {"ch03_20261224_100000.264", false},  // the generated files' form: no end
        {"ch03.jpg", false},
    };
    for (const Case& c : cases) {
        sim::RecordedFile f;
        // The case table is checked with the name in the message, and a wrong verdict ends the
        // test, because the fields below mean nothing after a failed parse.
        ASSERT_EQ(c.ok, sim::ParseRecordingName(c.name, &f)) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(c.name, f.name);
        EXPECT_EQ(c.channel, f.channel) << c.name;
        EXPECT_EQ(c.year, f.year) << c.name;
        EXPECT_EQ(c.month, f.month) << c.name;
        EXPECT_EQ(c.day, f.day) << c.name;
        EXPECT_EQ(c.start, f.start.Seconds()) << c.name;
        EXPECT_EQ(c.end, f.end.Seconds()) << c.name;
    }
}

// Makes a recording's entry without a file on disk. Start and end are seconds of the day, and the
// end is the last second recorded, not the one after it: 37799 becomes 10:29:59. The path stays
// unset, so a test that needs real contents has to fill it in.
sim::RecordedFile File(int channel, std::uint32_t start, std::uint32_t end, std::uint32_t size) {
    sim::RecordedFile f;
    f.name = "ch" + std::to_string(channel) + "@" + std::to_string(start);
    f.channel = channel;
    f.start = sim::Clock{static_cast<std::uint8_t>(start / 3600), static_cast<std::uint8_t>(start / 60 % 60),
                         static_cast<std::uint8_t>(start % 60)};
    f.end = sim::Clock{static_cast<std::uint8_t>(end / 3600), static_cast<std::uint8_t>(end / 60 % 60),
                       static_cast<std::uint8_t>(end % 60)};
    f.size = size;
    return f;
}

TEST(RecordedSpans, OnlyBytesOfFilesRecordedInTheSpan) {
    // Channel 3 from 10:00 to 10:29:59 (1800 s, 180,000 bytes) and from 11:00
    // to 11:09:59; channel 4 at 10:00 as well.
    const std::vector<sim::RecordedFile> day = {File(3, 39600, 40199, 6000), File(3, 36000, 37799, 180000),
                                                File(4, 36000, 37799, 1000)};
    // The expected bytes follow from an even spread over the file's time. The first file holds
    // 180000 / 1800 = 100 bytes a second and the later one 6000 / 600 = 10. A span from 37500 to
    // 39660 therefore takes the first file from 1500 * 100 = 150000 to its end, and the first 60 *
    // 10 = 600 bytes of the second. The span's end is exclusive, which is why 0 to 36000 finds
    // nothing.
    struct Case {
        const char* what;
        std::uint32_t from, to;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;  // of the files in time order
    } cases[] = {
        {"the whole first file", 36000, 37800, {{0, 180000}}},
        {"its first minute", 36000, 36060, {{0, 6000}}},
        {"a minute in its middle", 36600, 36660, {{60000, 66000}}},
        {"across both files, in time order", 37500, 39660, {{150000, 180000}, {0, 600}}},
        {"between the files", 37800, 39600, {}},
        {"before anything", 0, 36000, {}},
        {"a span that ends before it begins", 37000, 36000, {}},
    };
    for (const Case& c : cases) {
        const std::vector<sim::SpanPiece> got = sim::RecordedSpan(day, 3, c.from, c.to);
        // The count has to match before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(c.pieces.size(), got.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(3, got[i].file.channel) << c.what;
            EXPECT_EQ(c.pieces[i].first, got[i].from) << c.what;
            EXPECT_EQ(c.pieces[i].second, got[i].to) << c.what;
        }
    }
}

TEST(RecordedSpans, ASpanLongerThanItsAnnouncementIsCutAtItsEnd) {
    const std::vector<sim::RecordedFile> day = {File(3, 36000, 37799, 180000), File(3, 39600, 40199, 6000)};
    // The limits fall inside the second file, exactly on the border between the two, inside the
    // first, and far beyond both. With 180100 the second piece shrinks to 100 bytes; with 180000
    // it has to disappear and not remain as an empty piece; the largest limit leaves all 186000
    // bytes.
    const std::uint64_t limits[] = {180100, 180000, 1, std::uint64_t(1) << 40};
    for (std::uint64_t limit : limits) {
        std::vector<sim::SpanPiece> pieces = sim::RecordedSpan(day, 3, 0, 86400);
        const std::uint64_t total = sim::CutToLength(&pieces, limit);
        EXPECT_EQ(std::min<std::uint64_t>(limit, 186000), total) << limit;
        std::uint64_t sum = 0;
        for (const sim::SpanPiece& p : pieces) {
            // No piece may be left empty, since the piece count checked below would then be wrong
            // for a limit on the border.
            EXPECT_LT(p.from, p.to) << limit;
            sum += p.to - p.from;
        }
        EXPECT_EQ(total, sum) << limit;
        EXPECT_EQ(limit <= 180000 ? 1u : 2u, pieces.size()) << limit;
    }
}

// An Annex B stream of pictures: a key picture (SPS, PPS, IDR slice) every
// `every` pictures, the others one non-IDR slice each.
std::vector<unsigned char> Stream(int pictures, int every, std::vector<std::size_t>* starts) {
    // Each unit is a 4-byte start code, a header byte, one chosen byte and filler. The filler 0x55
    // can never form a start code, so the recorded offsets are the only picture starts. A key
    // picture takes 16 + 10 + 306 = 332 bytes and another one 106 + 56 = 162.
    std::vector<unsigned char> s;
    auto nal = [&s](unsigned char header, unsigned char first, std::size_t payload) {
        const unsigned char code[] = {0, 0, 0, 1};
        s.insert(s.end(), code, code + 4);
        s.push_back(header);
        s.push_back(first);
        s.insert(s.end(), payload, 0x55);
    };
    for (int i = 0; i < pictures; ++i) {
        // Taken before the parameter sets are written, so a key picture begins at its SPS and not
        // at its slice; a decoder starting there has what it needs.
        starts->push_back(s.size());
        if (i % every == 0) {
            nal(0x67, 0x42, 10);  // SPS
            nal(0x68, 0xCE, 4);   // PPS
            nal(0x65, 0x88, 300);  // IDR slice, first macroblock 0
        } else {
            nal(0x41, 0x9A, 100);  // slice, first macroblock 0
            // The first macroblock number is an Exp-Golomb code at the front of the slice. 0x9A
            // begins with the bit 1, which is 0, while 0x40 begins with 010, which is 1, so this
            // slice must not open a new picture.
            nal(0x41, 0x40, 50);   // a second slice of the same picture
        }
    }
    return s;
}

TEST(H264AccessUnits, PicturesAndWhereADecoderCanStart) {
    std::vector<std::size_t> starts;
    const std::vector<unsigned char> s = Stream(10, 4, &starts);
    const std::vector<sim::AccessUnit> units = sim::FindAccessUnits(s.data(), s.size());
    ASSERT_EQ(10u, units.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(starts[i], units[i].offset) << i;
        // With a key picture every 4, pictures 0, 4 and 8 are the keys.
        EXPECT_EQ(i % 4 == 0, units[i].key) << i;
        total += units[i].size;
    }
    // The sizes adding up to the whole stream shows that the units leave no gap and do not
    // overlap.
    EXPECT_EQ(s.size(), total);
    // Two zeros followed by 2 resemble a start code but are none, so no picture may be found.
    const unsigned char noise[] = {1, 2, 3, 0, 0, 2, 9};
    EXPECT_TRUE(sim::FindAccessUnits(noise, sizeof noise).empty());
}

TEST(H264FrameRate, TheRateTheSequenceParameterSetDeclares) {
    // x264's parameter set of a 320x240 stream at 30 pictures a second
    // (High profile, timing 1/60), with an emulation prevention byte.
    const std::vector<unsigned char> sps = {0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x0d, 0xac, 0xd9, 0x41, 0x41,
                                            0xfb, 0x01, 0x10, 0x00, 0x00, 0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03,
                                            0xc0, 0xf1, 0x42, 0x99, 0x60, 0x00, 0x00, 0x00, 0x01, 0x68, 0xeb};
    EXPECT_DOUBLE_EQ(30.0, sim::DeclaredFrameRate(sps.data(), sps.size()));
    // Cut inside its timing, and without any parameter set: no rate.
    EXPECT_EQ(0.0, sim::DeclaredFrameRate(sps.data(), 24));
    // Skipping five bytes removes the start code and the header of the SPS, so the PPS at the end
    // is the one unit still recognisable.
    EXPECT_EQ(0.0, sim::DeclaredFrameRate(sps.data() + 5, sps.size() - 5));
}

TEST(RecordedSpans, ACutThroughAnH264FileStartsAtAKeyPictureAndEndsAtAWholeOne) {
    std::vector<std::size_t> starts;
    const std::vector<unsigned char> s = Stream(40, 10, &starts);
    const std::string path = ::testing::TempDir() + "/zudvr_span_test.264";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(s.size(), std::fwrite(s.data(), 1, s.size(), f));
    // Closing the file flushes the buffered bytes, which must be on disk before RecordedSpan and
    // ReadFileBytes look at them.
    std::fclose(f);
    // An end second of 399 makes the file 400 s long, because the end is inclusive.
    sim::RecordedFile file = File(2, 0, 399, static_cast<std::uint32_t>(s.size()));
    file.path = path;
    // 150 s to 250 s of a 400 s file: by bytes about picture 15 to 25.
    const std::vector<sim::SpanPiece> got = sim::RecordedSpan({file}, 2, 150, 250);
    ASSERT_EQ(1u, got.size());
    // The stream has 4 * 332 + 36 * 162 = 7160 bytes, so the even cuts fall at 2685 and 4475. The
    // key picture before the first is picture 10 at 1790, and the nearest picture start after the
    // second is picture 25 at 4560. The span may grow outwards to reach such places but must not
    // lose any of the requested bytes.
    const std::uint64_t evenFrom = s.size() * 150 / 400, evenTo = s.size() * 250 / 400;
    EXPECT_LE(got[0].from, evenFrom);
    EXPECT_GE(got[0].to, evenTo);
    // It starts at the key picture before the even cut and ends at a picture's start.
    std::size_t key = 0;
    // The step of 10 has to equal the key picture distance given to Stream above.
    for (std::size_t i = 0; i < starts.size(); i += 10)
        if (starts[i] <= evenFrom) key = starts[i];
    EXPECT_EQ(key, got[0].from);
    EXPECT_NE(starts.end(), std::find(starts.begin(), starts.end(), got[0].to));
    std::vector<unsigned char> bytes(got[0].to - got[0].from);
    ASSERT_TRUE(sim::ReadFileBytes(file, got[0].from, bytes.data(), bytes.size()));
    EXPECT_EQ(0, std::memcmp(s.data() + got[0].from, bytes.data(), bytes.size()));
    std::remove(path.c_str());
}

// A request block of fixed size with big-endian words at offsets 0, 4 and 16, of which the low
// bytes are set here. The user name starts at 20 and the password at 52, each with 32 bytes of
// room, and 84 = 20 + 32 + 32 covers both. Everything behind the texts stays zero.
std::vector<unsigned char> Block(std::uint32_t command, const char* user, const char* password) {
    std::vector<unsigned char> b(500, 0);
    b[3] = 1;
    b[7] = static_cast<unsigned char>(command);
    b[19] = 84;
    std::memcpy(b.data() + 20, user, std::strlen(user));
    std::memcpy(b.data() + 52, password, std::strlen(password));
    return b;
}

TEST(SecretMasks, APasswordIsMaskedInPiecesOfAnySizeAndNothingElseChanges) {
    std::vector<unsigned char> stream = Block(10, "", "");  // identification first
    const std::vector<unsigned char> check = Block(25, "admin", "s3cret-pw");
    stream.insert(stream.end(), check.begin(), check.end());
    std::vector<unsigned char> expected = stream;
    // The whole 32-byte field is expected to turn into stars, not just the 9 characters of the
    // password, so its length does not show either.
    std::memset(expected.data() + 500 + 52, '*', 32);
    // The sizes make the borders between pieces fall inside headers, inside the password field and
    // across the two blocks; the last one passes the whole stream in a single call.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(52), std::size_t(499), stream.size()}) {
        std::vector<unsigned char> s = stream;
        sim::RequestStreamMask mask;
        for (std::size_t at = 0; at < s.size(); at += piece) {
            mask.FromClient(s.data() + at, std::min(piece, s.size() - at));
            // Of these sizes only 1 ends a piece exactly at 500, so in the other runs the mask has
            // to find the second request without being told of an answer in between.
            if (at + piece == 500) mask.Answered();
        }
        EXPECT_EQ(expected, s) << "pieces of " << piece;
        EXPECT_TRUE(sim::PasswordMasked(s.data() + 500, 500));
        EXPECT_FALSE(sim::PasswordMasked(stream.data() + 500, 500));
    }
    // Raw data after an answer (a firmware file, audio) passes untouched,
    // even when it holds what looks like a password check further on.
    std::vector<unsigned char> raw(600, 0xAB);
    raw.insert(raw.end(), check.begin(), check.end());
    std::vector<unsigned char> s = raw;
    sim::RequestStreamMask mask;
    // The mask works in place, so comparing the buffer with its original shows whether any byte
    // was touched.
    mask.FromClient(s.data(), s.size());
    EXPECT_EQ(raw, s);
}

// The Content-Length is computed from the body, so a body of another length changes the header as
// well.
std::vector<unsigned char> Call(const std::string& function, const std::string& body) {
    const std::string text = "REMOTE " + function + " MCTP/1.0\r\nCSeq: 7\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(SecretMasks, AUserRecordsCallHasItsBodyMaskedAndStillReplays) {
    const std::vector<unsigned char> secret = Call("ZU_SRDK_SYS_USERMNG_AddUser", "user:pw-in-the-record");
    const std::vector<unsigned char> plain = Call("ZU_SRDK_MEDIA_GetAudioAttr", "four");
    for (std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(1000)}) {
        std::vector<unsigned char> a = secret, b = plain;
        sim::RequestStreamMask mask;
        const auto feed = [&mask, piece](std::vector<unsigned char>& v) {
            for (std::size_t at = 0; at < v.size(); at += piece)
                mask.FromClient(v.data() + at, std::min(piece, v.size() - at));
        };
        feed(a);
        // Separates the two requests; the same mask then has to let the second call through, which
        // shows that masking stops with the request that called for it.
        mask.Answered();
        feed(b);
        // The offset of the first body byte: everything before it, the function name and headers
        // included, must stay readable for the replay.
        const std::size_t body = secret.size() - std::string("user:pw-in-the-record").size();
        EXPECT_EQ(std::vector<unsigned char>(secret.begin(), secret.begin() + body),
                  std::vector<unsigned char>(a.begin(), a.begin() + body)) << piece;
        EXPECT_TRUE(sim::AllMasked(a.data() + body, a.size() - body)) << piece;
        EXPECT_EQ(plain, b) << piece;

        // The masked body stands for any body of its length, and only that.
        const sim::IgnoredFields none;
        EXPECT_FALSE(sim::CompareMctp(a, secret, none).differs);
        // This body is one character longer, 22 against 21, so the stars may not match it. The
        // next check keeps the length and changes the function name, which is compared as usual.
        EXPECT_TRUE(sim::CompareMctp(a, Call("ZU_SRDK_SYS_USERMNG_AddUser", "user:pw-in-the-recorD!"), none).differs);
        EXPECT_TRUE(sim::CompareMctp(a, Call("ZU_SRDK_SYS_USERMNG_DelUser", "user:pw-in-the-record"), none).differs);
    }
}

}  // namespace
