/*
 * Checks the format verdict on the opening bytes of four clips and on bytes of no served format.
 * Each clip, cut to at most 16384 bytes, must come back with its format's name and non-empty caps,
 * while noise, text, zeros and a JPEG start must get no verdict. The noise has a fixed seed, so a
 * failure can be repeated.
 */
#include "format_detect.h"

#include <gtest/gtest.h>

#include <random>

#include "media_test_support.h"

namespace zugw::media {
namespace {

using test::ClipPath;
using test::ReadFile;

struct Known {
    const char* clip;
    const char* format;
};

class FormatDetectKnown : public ::testing::TestWithParam<Known> {};

TEST_P(FormatDetectKnown, NamesTheRecordersFormatFromItsFirstBytes) {
    const auto bytes = ReadFile(ClipPath(GetParam().clip));
    // Below kDetectMinBytes a stream that may still grow gets no verdict, so a shorter clip would
    // fail for the wrong reason.
    ASSERT_GT(bytes.size(), kDetectMinBytes);
    // What a live stream has shortly after it starts, not the whole clip.
    const size_t head = std::min<size_t>(bytes.size(), 16384);
    auto format = DetectFormat(bytes.data(), head);
    ASSERT_TRUE(format) << GetParam().clip;
    EXPECT_EQ(format->name, GetParam().format);
    EXPECT_FALSE(format->caps.empty());
    // Too few bytes for a verdict: no answer yet, unless they are all there are.
    EXPECT_FALSE(DetectFormat(bytes.data(), 100));
}

INSTANTIATE_TEST_SUITE_P(Clips, FormatDetectKnown,
                         ::testing::Values(Known{"clip.264", "h264"}, Known{"clip.265", "h265"},
                                           Known{"clip.ps", "mpeg-ps"}, Known{"clip.ts", "mpeg-ts"}),
                         test::ClipName<Known>);

TEST(FormatDetect, RefusesWhatNoRecorderSends) {
    std::mt19937 random(7);
    std::vector<uint8_t> noise(64 * 1024);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    const std::string text(64 * 1024, 'a');
    const std::vector<uint8_t> zeros(64 * 1024, 0);
    const auto jpeg = [] {
        std::vector<uint8_t> bytes(8192, 0x11);
        bytes[0] = 0xff, bytes[1] = 0xd8, bytes[2] = 0xff, bytes[3] = 0xe0;
        return bytes;
    }();
    EXPECT_FALSE(DetectFormat(noise.data(), noise.size()));
    EXPECT_FALSE(DetectFormat(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_FALSE(DetectFormat(zeros.data(), zeros.size()));
    // Passed as complete, so this refusal is final and not a wait for more bytes.
    EXPECT_FALSE(DetectFormat(jpeg.data(), jpeg.size(), true));
}

}  // namespace
}  // namespace zugw::media
