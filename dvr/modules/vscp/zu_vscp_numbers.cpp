/*
 * Reads and writes the numbers of the remote-call texts. Both readers go the same way: Sign takes
 * an optional sign, Digits gathers a clamped 64-bit magnitude, and the reader narrows it to 32
 * bits. The NUL-terminated forms only find the end and pass it on. Each writer first works out the
 * length, then fills the digits in from the back, so out must have that much room.
 */
#include "dvr/modules/vscp/zu_vscp_numbers.h"

#include <cstring>

namespace zu::vscp {
namespace {

int DigitValue(char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// Digits of one base from p, saturated at limit.
const char* Digits(const char* p, const char* end, unsigned base, std::uint64_t limit, std::uint64_t* value) {
    std::uint64_t v = 0;
    for (int d; p < end && (d = DigitValue(*p, base)) >= 0; ++p) {
        v = v * base + static_cast<unsigned>(d);
        // The clamp keeps v at or below 0xFFFFFFFF for both readers, so v * 16 + 15 fits 64 bits
        // however many digits follow; those are still consumed.
        if (v > limit) v = limit;  // stays small enough to multiply again
    }
    *value = v;
    return p;
}

const char* Sign(const char* p, const char* end, bool* negative) {
    *negative = false;
    if (p < end && (*p == '+' || *p == '-')) *negative = *p++ == '-';
    return p;
}

const char* EndOf(const char* text) { return text ? text + std::strlen(text) : nullptr; }

}  // namespace

NumberRead ReadDecimal32(const char* text, const char* end, std::int32_t* value) {
    *value = 0;
    if (!text || !end || end <= text) return {false, text};
    bool negative = false;
    const char* p = Sign(text, end, &negative);
    constexpr std::uint64_t kMagnitude = 0x80000000ull;  // INT32_MIN's
    std::uint64_t v = 0;
    const char* q = Digits(p, end, 10, kMagnitude, &v);
    // A sign alone is not a number: the end goes back to text, before the sign.
    if (q == p) return {false, text};
    // 2147483648 does not fit a positive int32, so INT32_MIN is picked by comparison, not made by
    // negation.
    if (negative) *value = v >= kMagnitude ? INT32_MIN : -static_cast<std::int32_t>(v);
    else *value = v >= kMagnitude ? INT32_MAX : static_cast<std::int32_t>(v);
    return {true, q};
}

NumberRead ReadPrefixed32(const char* text, const char* end, std::uint32_t* value) {
    *value = 0;
    if (!text || !end || end <= text) return {false, text};
    bool negative = false;
    const char* p = Sign(text, end, &negative);
    unsigned base = 10;
    // A hex digit must follow the x; otherwise "0xg" is taken as octal, reads as 0 and ends at the
    // x. Likewise "09" gives 0 and ends at the 9.
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p < end && p[0] == '0') {
        base = 8;  // the 0 itself is an octal digit
    }
    std::uint64_t v = 0;
    const char* q = Digits(p, end, base, 0xFFFFFFFFull, &v);
    if (q == p) return {false, text};
    const auto n = static_cast<std::uint32_t>(v);
    *value = negative ? 0u - n : n;
    return {true, q};
}

NumberRead ReadDecimal32(const char* text, std::int32_t* value) { return ReadDecimal32(text, EndOf(text), value); }

NumberRead ReadPrefixed32(const char* text, std::uint32_t* value) {
    return ReadPrefixed32(text, EndOf(text), value);
}

std::size_t DecimalLength(std::uint32_t value) {
    std::size_t n = 1;
    for (; value >= 10; value /= 10) ++n;
    return n;
}

char* WriteDecimal(char* out, std::uint32_t value) {
    char* end = out + DecimalLength(value);
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

std::size_t PrefixedHexLength(std::uint32_t value) {
    if (value == 0) return 1;
    // Starts at 2 for the "0x"; 0x1F then adds two digits and gives 4.
    std::size_t n = 2;
    for (; value != 0; value >>= 4) ++n;
    return n;
}

char* WritePrefixedHex(char* out, std::uint32_t value) {
    char* end = out + PrefixedHexLength(value);
    if (value == 0) {
        *out = '0';
        return end;
    }
    out[0] = '0';
    out[1] = 'x';
    for (char* p = end; value != 0; value >>= 4) *--p = "0123456789abcdef"[value & 0xF];
    return end;
}

}  // namespace zu::vscp
