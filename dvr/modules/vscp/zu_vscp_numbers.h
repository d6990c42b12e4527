// The remote-call stack's one family of number readers: the transfer layer's
// "Content-Length", the HDP counts and lengths, and the reply's status and
// header numbers.  Each reads [text, end) and stops at the first byte that
// is not part of the number (a NUL included); nothing is skipped before the
// number, the caller's text rules decide that.  Values saturate.  Its
// writers are here too.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu::vscp {

struct NumberRead {
    bool digits;      // at least one digit was read
    const char* end;  // just after the number (text when there are no digits)
};

// An optional sign, then decimal digits; saturated to the signed 32-bit range.
// No digits: 0.
NumberRead ReadDecimal32(const char* text, const char* end, std::int32_t* value);

// An optional sign, then hexadecimal after "0x" or "0X", octal after a
// leading 0, else decimal; saturated to 0xFFFFFFFF, then a minus sign
// negates modulo 2^32.  No digits: 0.
NumberRead ReadPrefixed32(const char* text, const char* end, std::uint32_t* value);

// The same on a NUL-terminated text (none reads as no digits).
NumberRead ReadDecimal32(const char* text, std::int32_t* value);
NumberRead ReadPrefixed32(const char* text, std::uint32_t* value);

// And the writers of the numbers this stack sends, as printf would write
// them: decimal ("%u"), and hexadecimal with its prefix ("%#x": "0" for 0,
// else "0x" and lower-case digits).  Each writes at out, with no final zero
// byte, and returns the end; *Length tells how many bytes that takes.
std::size_t DecimalLength(std::uint32_t value);
char* WriteDecimal(char* out, std::uint32_t value);
std::size_t PrefixedHexLength(std::uint32_t value);
char* WritePrefixedHex(char* out, std::uint32_t value);

}  // namespace zu::vscp
