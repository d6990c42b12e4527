/*
 * Tests RemuxToMp4 on real clips and on input it must refuse. Each clip is remuxed to a temporary
 * file, which ffprobe then examines for codec, picture size, frame count and duration, while
 * TopBoxes reads the order of the boxes straight from the bytes. The refusal test feeds random
 * bytes and a path that does not exist, and checks the error text and that no output is left
 * behind.
 */
#include "mp4_remux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "media_test_support.h"

namespace zugw::media {
namespace {

using test::ClipPath;
using test::ReadFile;
using test::RunCommand;

// The process id keeps test processes running side by side from sharing a file.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "/zugw_remux_" + std::to_string(getpid()) + "_" + name;
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> TopBoxes(const std::vector<uint8_t>& file) {
    std::vector<std::string> boxes;
    size_t at = 0;
    while (at + 8 <= file.size()) {
        // The first byte is widened before the shift, as a value of 0x80 or more shifted by 24
        // would not fit an int.
        uint64_t size = uint64_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        // A 32-bit size of 1 means that the real size is in the 8 bytes after the type.
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i) size = size << 8 | file[at + i];
        }
        boxes.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        // A size below 8 cannot lead to a next box, and 0 would loop for ever; the box itself is
        // already listed.
        if (size < 8) break;
        at += size;
    }
    return boxes;
}

struct Recording {
    const char* clip;
    const char* codec;
};

class RemuxToMp4Clips : public ::testing::TestWithParam<Recording> {};

// The clips hold 100 pictures of 320x240 over about 4 seconds, so a lost picture or wrong timing
// shows up here.
TEST_P(RemuxToMp4Clips, GivesAPlayableFileWithTheSourcesPicturesAndItsIndexFirst) {
    const std::string out = TempPath(std::string(GetParam().clip) + ".mp4");
    std::string error;
    ASSERT_TRUE(RemuxToMp4(ClipPath(GetParam().clip), out, &error)) << error;

    auto probe = RunCommand(std::string(ZUGW_FFPROBE) +
                     " -v error -count_frames -select_streams v:0 -show_entries "
                     "stream=codec_name,width,height,nb_read_frames:format=duration -of default=nw=1 " + out);
    ASSERT_EQ(probe.status, 0);
    EXPECT_NE(probe.out.find("codec_name=" + std::string(GetParam().codec)), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("width=320"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("height=240"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("nb_read_frames=100"), std::string::npos) << probe.out;
    // Only the format section is asked for a duration, so the first match is the file's; 9 is the
    // length of "duration=".
    const size_t at = probe.out.find("duration=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(probe.out.substr(at + 9)), 4.0, 0.1) << probe.out;

    const auto boxes = TopBoxes(ReadFile(out));
    auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    // With moov ahead of mdat, a player can start before it has the whole file.
    EXPECT_LT(moov, mdat);
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Recordings, RemuxToMp4Clips,
                         ::testing::Values(Recording{"clip.264", "h264"}, Recording{"clip.265", "hevc"},
                                           Recording{"clip.ps", "h264"}, Recording{"clip.ts", "h264"}),
                         test::ClipName<Recording>);

TEST(RemuxToMp4, RefusesWhatIsNoRecordingAndLeavesNoFile) {
    const std::string noise = TempPath("noise.bin");
    {
        // The fixed seed gives the same noise on every run.
        std::mt19937 random(3);
        FILE* file = std::fopen(noise.c_str(), "wb");
        ASSERT_TRUE(file);
        for (int i = 0; i < 100000; ++i) std::fputc(static_cast<int>(random() & 0xff), file);
        std::fclose(file);
    }
    const std::string out = TempPath("noise.mp4");
    std::string error;
    EXPECT_FALSE(RemuxToMp4(noise, out, &error));
    EXPECT_NE(error.find("none of"), std::string::npos) << error;
    EXPECT_FALSE(RemuxToMp4(TempPath("missing.264"), out, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    // Both refused calls were given the same output path, so one check covers them.
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    std::remove(noise.c_str());
}

}  // namespace
}  // namespace zugw::media
