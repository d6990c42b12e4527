/*
 * Turns the MD5 digest of a file or a memory range into hexadecimal text. Both functions run their
 * own Md5 object and share Format, but write to separate static buffers, so a call of one leaves
 * the other's text intact.
 */
#include "sdk/media/commands/md5_text.h"

#include <cstdio>
#include <cstring>

#include "sdk/media/commands/md5.h"

namespace zu {

namespace {

constexpr std::size_t kTextSize = 2 * Md5::kDigestSize + 1;
constexpr std::size_t kFileChunk = 1024;

char g_fileText[kTextSize];
char g_memoryText[kTextSize];

const char* Format(const unsigned char (&digest)[Md5::kDigestSize], char (&text)[kTextSize]) {
    // The size 3 covers two digits and a terminating zero, which the next pair overwrites; the
    // last zero lands at index 32, the final place in the buffer.
    for (std::size_t i = 0; i < Md5::kDigestSize; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

}  // namespace

const char* Md5TextOfFile(const char* path) {
    std::memset(g_fileText, 0, sizeof g_fileText);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        // The message is the documented one, ending in the letter n.
        std::printf("%s can't be openedn", path);
        return nullptr;
    }
    Md5 md5;
    unsigned char chunk[kFileChunk];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) md5.Update(chunk, n);
    std::fclose(f);
    unsigned char digest[Md5::kDigestSize];
    md5.Final(digest);
    return Format(digest, g_fileText);
}

const char* Md5TextOfMemory(const void* data, std::size_t length) {
    Md5 md5;
    md5.Update(data, length);
    unsigned char digest[Md5::kDigestSize];
    md5.Final(digest);
    return Format(digest, g_memoryText);
}

}  // namespace zu
