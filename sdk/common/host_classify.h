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

// The address field of a device's connections holds 23 characters.  A
// dotted address longer than that would be cut for the media connections
// but not for the remote calls, which would then reach another recorder.
// A host name always fits: it is resolved to an address first.
constexpr std::size_t kAddressFieldChars = 23;
bool FitsAddressField(const char* text);

}  // namespace zu
