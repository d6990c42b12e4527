/*
 * Checks how a host text is classed, cut into parts and resolved, from the helpers up to the
 * exported call. A table drives ClassifyHost, and separate tests cover SplitText and IsAllDigits.
 * The GetHostByName tests then show what a caller gets: dotted text comes back as it was, zero
 * addresses and bad lengths are refused, and names go to the resolver.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "ZuDvrNet.h"
#include "sdk/common/host_classify.h"

using namespace zu;

namespace {

struct ClassCase {
    std::string text;
    int expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }


const ClassCase kClassCases[] = {
    {"192.168.1.10", kHostDotted},
    {"0.0.1.1", kHostDotted},
    {"010.001.002.003", kHostDotted},  // leading zeros pass the classification
    {"0.0.0.0", kHostZeroAddress},
    {"0.0.0.1", kHostZeroAddress},
    {"0.000.00.9", kHostZeroAddress},
    {"1.2.3.256", kHostName},
    {"1.2.3.4.5", kHostName},
    {"1.2.3", kHostName},
    {"a.b.c.d", kHostName},
    {"1.2.3.+4", kHostName},  // a sign is not a digit
    {"1.2. 3.4", kHostName},  // nor a space
    {"1..3.4", kHostName},    // an empty part
    {"1.2.3.99999999999999999999", kHostName},
    {"recorder.example", kHostName},
    {"abcd", kHostBadLength},
    {"", kHostBadLength},
    {std::string(64, 'a'), kHostName},
    {std::string(65, 'a'), kHostBadLength},
    {"rtsp://1.2.3.4", kHostName},        // the length test skips the scheme, the parts do not
    {"x//abcd", kHostBadLength},          // four characters after "//"
    {std::string(70, 'a') + "//abcde", kHostName},
};

class Classify : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classify, GivesTheClassOfTheTable) { EXPECT_EQ(GetParam().expected, ClassifyHost(GetParam().text.c_str())); }

INSTANTIATE_TEST_SUITE_P(Texts, Classify, ::testing::ValuesIn(kClassCases));

TEST(SplitText, CutsAtEverySeparatorIntoAtMost32Parts) {
    struct Case {
        const char* text;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        {"", 0, nullptr, nullptr}, {"a", 1, "a", "a"},   {"a.", 2, "a", ""},
        {"..", 3, "", ""},         {"1.22.333", 3, "1", "333"},
    };
    for (const Case& c : cases) {
        char* parts[kMaxSplitParts] = {};
        int n = SplitText(c.text, '.', parts);
        ASSERT_EQ(c.count, n) << c.text;
        // An empty text gives no parts, and parts[n - 1] would then index before the array.
        if (n > 0) {
            EXPECT_STREQ(c.first, parts[0]) << c.text;
            EXPECT_STREQ(c.last, parts[n - 1]) << c.text;
        }
        FreeParts(parts, n);
    }
    // Forty numbers with a dot after each would give 41 parts. The cut stops at 32 and the last
    // part is just "31", so the remainder is dropped and not joined to it.
    std::string many;
    for (int i = 0; i < 40; ++i) many += std::to_string(i) + ".";
    char* parts[kMaxSplitParts] = {};
    int n = SplitText(many.c_str(), '.', parts);
    ASSERT_EQ(32, n);
    EXPECT_STREQ("31", parts[31]);
    FreeParts(parts, n);
}

TEST(IsAllDigits, OnlyNonEmptyDigitRuns) {
    EXPECT_TRUE(IsAllDigits("0"));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_FALSE(IsAllDigits(" 1"));
}

TEST(GetHostByName, DottedAddressesPassUnchanged) {
    for (const char* text : {"192.168.1.10", "010.001.002.003", "0.0.1.1"}) {
        char out[65] = {};
        EXPECT_EQ(0, ZU_DVR_NET_GetHostByName(text, out));
        EXPECT_STREQ(text, out);
    }
}

TEST(GetHostByName, RefusedTextsLeaveTheOutputAlone) {
    for (const char* text : {"abcd", "0.0.0.0", "0.0.0.1"}) {
        char out[65];
        // The fill makes a write to the refused output visible.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(ERR_BAD_ADDRESS, ZU_DVR_NET_GetHostByName(text, out)) << text;
        EXPECT_EQ('x', out[0]);
    }
    std::string tooLong(65, 'a');
    char out[65] = {};
    EXPECT_EQ(ERR_BAD_ADDRESS, ZU_DVR_NET_GetHostByName(tooLong.c_str(), out));
}

TEST(GetHostByName, HostNamesGoToTheResolver) {
    char out[65] = {};
    // Called before any open, as an application may.
    ASSERT_EQ(0, ZU_DVR_NET_GetHostByName("localhost", out));
    EXPECT_STREQ("127.0.0.1", out);
    // The private namespace has no name server: the name cannot resolve.
    EXPECT_EQ(ERR_RESOLVE, ZU_DVR_NET_GetHostByName("no-such-host.invalid", out));
    // 256 is too large for an address part, so the text counts as a name and fails in the
    // resolver, not with ERR_BAD_ADDRESS.
    EXPECT_EQ(ERR_RESOLVE, ZU_DVR_NET_GetHostByName("1.2.3.256", out));
}

TEST(GetHostByName, NullArgumentsAreRefused) {
    char out[65];
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetHostByName(nullptr, out));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetHostByName("1.2.3.4", nullptr));
}

}  // namespace
