// The remote-call stack's number readers: what each reads, where it stops,
// and where it saturates; and its writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "dvr/modules/vscp/zu_vscp_numbers.h"

using namespace zu::vscp;

namespace {

// Runs one table of texts through both number readers and compares the writers with printf. Each
// row holds a text and what the two readers must make of it: whether digits were found, the value,
// and how many bytes were taken. The readers share the digits column but not the end columns,
// because a prefix such as 0x means something to one of them and stops the other after the zero.
// Separate tests cover the forms without an end pointer and the writers with their length
// functions.
struct NumberCase {
    const char* name;
    std::string text;
    bool digits;
    std::int64_t decimal;    // ReadDecimal32
    std::uint32_t prefixed;  // ReadPrefixed32
    std::size_t decimalEnd;  // bytes ReadDecimal32 took
    std::size_t prefixedEnd;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

struct Numbers : ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, ReadAsDocumented) {
    const NumberCase& c = GetParam();
    // Read from an exact-size copy: a read past the end shows under ASan.
    char* exact = static_cast<char*>(std::malloc(c.text.size() + 1));
    std::memcpy(exact, c.text.data(), c.text.size());
    const char* end = exact + c.text.size();

    // Starts at a value no row expects, so a reader that left its output untouched when it found
    // no digits would fail the rows that want 0.
    std::int32_t d = 77;
    NumberRead rd = ReadDecimal32(exact, end, &d);
    EXPECT_EQ(c.digits, rd.digits);
    EXPECT_EQ(c.decimal, d);
    EXPECT_EQ(c.decimalEnd, static_cast<std::size_t>(rd.end - exact));

    std::uint32_t p = 77;
    NumberRead rp = ReadPrefixed32(exact, end, &p);
    EXPECT_EQ(c.digits, rp.digits);
    EXPECT_EQ(c.prefixed, p);
    EXPECT_EQ(c.prefixedEnd, static_cast<std::size_t>(rp.end - exact));
    std::free(exact);
}

// Rows worth tracing: "0789" is 789 in decimal, but its leading zero makes it octal for the
// prefixed reader, which stops at the 8 with value 7 after 2 bytes. "-99999999999999999999"
// saturates to 0xFFFFFFFF before the sign is applied, and negating that in 32 bits gives 1. "0xg"
// counts as a plain 0 of one byte.
INSTANTIATE_TEST_SUITE_P(
    Table, Numbers,
    ::testing::Values(
        NumberCase{"empty", "", false, 0, 0, 0, 0},
        NumberCase{"sign_alone", "-", false, 0, 0, 0, 0},
        NumberCase{"space_first", " 12", false, 0, 0, 0, 0},
        NumberCase{"decimal", "1234", true, 1234, 1234, 4, 4},
        NumberCase{"plus", "+56", true, 56, 56, 3, 3},
        NumberCase{"minus", "-5", true, -5, 0xFFFFFFFBu, 2, 2},
        NumberCase{"hex", "0x1F", true, 0, 31, 1, 4},
        NumberCase{"hex_upper", "0X7fffFFFF", true, 0, 0x7FFFFFFFu, 1, 10},
        NumberCase{"hex_without_digits", "0xg", true, 0, 0, 1, 1},
        NumberCase{"octal", "010", true, 10, 8, 3, 3},
        NumberCase{"octal_stops_at_8", "0789", true, 789, 7, 4, 2},
        NumberCase{"decimal_max", "2147483647", true, INT32_MAX, 2147483647u, 10, 10},
        NumberCase{"decimal_overflow", "2147483648", true, INT32_MAX, 2147483648u, 10, 10},
        NumberCase{"decimal_min", "-2147483648", true, INT32_MIN, 2147483648u, 11, 11},
        NumberCase{"decimal_underflow", "-99999999999999999999", true, INT32_MIN, 1u, 21, 21},
        NumberCase{"unsigned_overflow", "4294967296", true, INT32_MAX, 0xFFFFFFFFu, 10, 10},
        NumberCase{"hex_overflow", "0x123456789", true, 0, 0xFFFFFFFFu, 1, 11},
        NumberCase{"trailing_bytes", "42abc", true, 42, 42, 2, 2},
        NumberCase{"trailing_line_end", "15\r\n", true, 15, 15, 2, 2},
        NumberCase{"stops_at_nul", std::string("9\0" "9", 3), true, 9, 9, 1, 1}),
    [](const ::testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

TEST(Numbers, NulTerminatedFormsReadTheWholeText) {
    std::int32_t d = 0;
    EXPECT_TRUE(ReadDecimal32("-17 rest", &d).digits);
    EXPECT_EQ(-17, d);
    std::uint32_t p = 0;
    EXPECT_TRUE(ReadPrefixed32("0x80000001", &p).digits);
    EXPECT_EQ(0x80000001u, p);
    // A null text counts as no digits, and the output is still written: p held 0x80000001 before
    // this call.
    EXPECT_FALSE(ReadPrefixed32(nullptr, &p).digits);
    EXPECT_EQ(0u, p);
}

// The writers give printf's text ("%u", "%#x") for every size of number.
TEST(Numbers, WritersGivePrintfsText) {
    // The values sit on both sides of a change in digit count, such as 9 and 10 or 15 and 16. Zero
    // is a case of its own, since "%#x" prints it as "0" without a prefix.
    for (std::uint32_t v : {0u, 1u, 9u, 10u, 15u, 16u, 99u, 100u, 255u, 4095u, 65536u, 999999999u, 1000000000u,
                            0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        char expected[32];
        char out[32];
        std::snprintf(expected, sizeof expected, "%u", v);
        EXPECT_EQ(std::strlen(expected), DecimalLength(v)) << v;
        EXPECT_EQ(std::string(expected), std::string(out, WriteDecimal(out, v))) << v;
        std::snprintf(expected, sizeof expected, "%#x", v);
        EXPECT_EQ(std::strlen(expected), PrefixedHexLength(v)) << v;
        EXPECT_EQ(std::string(expected), std::string(out, WritePrefixedHex(out, v))) << v;
    }
}

}  // namespace
