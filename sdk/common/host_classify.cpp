/*
 * Sorts a host text into one of the HostClass values by cutting it at the dots and testing the
 * parts. ClassifyHost checks the length first, then SplitText allocates the parts and FreeParts
 * releases them before the result is returned. FitsAddressField builds on that result to refuse
 * dotted addresses that are too long.
 */
#include "sdk/common/host_classify.h"

#include <cstring>
#include <new>

namespace zu {

namespace {
constexpr std::size_t kMinHostLength = 5;
constexpr std::size_t kMaxHostLength = 64;
constexpr int kMaxOctet = 255;
constexpr int kMaxZeroParts = 2;

char* CopyPart(const char* begin, std::size_t length) {
    char* part = new (std::nothrow) char[length + 1];
    if (!part) return nullptr;
    std::memcpy(part, begin, length);
    part[length] = '\0';
    return part;
}
// The value atoi gives for a digit run, held at kMaxOctet + 1 once above it
// (a long run of leading zeros stays exact, an overflow cannot happen).
int DigitValue(const char* digits) {
    int value = 0;
    for (const char* p = digits; *p; ++p) {
        // The value before this step is at most 255, so the largest sum is 255 * 10 + 9 = 2559.
        value = value * 10 + (*p - '0');
        if (value > kMaxOctet) return kMaxOctet + 1;
    }
    return value;
}
}  // namespace

// Empty parts are kept: "1..2" gives "1", "" and "2", and a separator at the end gives an empty
// last part. After 32 parts the rest of the text is dropped.
int SplitText(const char* text, char separator, char* parts[kMaxSplitParts]) {
    if (!text || !*text) return 0;
    int count = 0;
    const char* begin = text;
    while (count < kMaxSplitParts) {
        const char* end = std::strchr(begin, separator);
        std::size_t length = end ? static_cast<std::size_t>(end - begin) : std::strlen(begin);
        char* part = CopyPart(begin, length);
        if (!part) break;  // out of memory: the parts so far stand
        parts[count++] = part;
        if (!end) break;
        begin = end + 1;
    }
    return count;
}

void FreeParts(char* parts[], int count) {
    for (int i = 0; i < count; ++i) {
        delete[] parts[i];
        parts[i] = nullptr;
    }
}

bool IsAllDigits(const char* text) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

int ClassifyHost(const char* text) {
    if (!text) return kHostBadLength;
    // A scheme in front ("rtsp://...") does not count towards the length.
    const char* scheme = std::strstr(text, "//");
    std::size_t length = std::strlen(scheme ? scheme + 2 : text);
    if (length < kMinHostLength || length > kMaxHostLength) return kHostBadLength;

    char* parts[kMaxSplitParts] = {};
    int count = SplitText(text, '.', parts);
    int result = kHostName;
    if (count == 4) {
        int zeros = 0;
        bool dotted = true;
        for (int i = 0; i < 4; ++i) {
            // IsAllDigits must come first, because DigitValue does not check its characters. It
            // also rejects empty parts.
            if (!IsAllDigits(parts[i]) || DigitValue(parts[i]) > kMaxOctet) {
                dotted = false;
                break;
            }
            if (DigitValue(parts[i]) == 0) ++zeros;
        }
        if (dotted) result = zeros > kMaxZeroParts ? kHostZeroAddress : kHostDotted;
    }
    FreeParts(parts, count);
    return result;
}

bool FitsAddressField(const char* text) {
    // Leading zeros can make a valid address too long: "000000192.168.001.000010" is dotted but
    // has 24 characters, so it does not fit.
    return !text || ClassifyHost(text) != kHostDotted || std::strlen(text) <= kAddressFieldChars;
}

}  // namespace zu
