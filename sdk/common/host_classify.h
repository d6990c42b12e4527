// Host texts: a dotted IPv4 address is taken as it is, anything else is a
// host name for the resolver, and a few texts are refused outright.
#pragma once
#include <cstddef>

namespace zu {

enum HostClass : int {
    kHostBadLength = 0,    // shorter than 5 or longer than 64 characters
    kHostZeroAddress = 1,  // dotted address with more than two zero parts
    kHostDotted = 3,
    kHostName = 4,
};

constexpr int kMaxSplitParts = 32;

// Cuts text at each separator into at most kMaxSplitParts newly allocated
// parts (new[]); the caller frees them with FreeParts.  An empty text has no
// parts.
int SplitText(const char* text, char separator, char* parts[kMaxSplitParts]);
void FreeParts(char* parts[], int count);

// Not empty, and every character a decimal digit.
bool IsAllDigits(const char* text);

int ClassifyHost(const char* text);

}  // namespace zu
