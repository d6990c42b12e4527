// The file digest: the RFC 1321 test suite, and the file form against the
// memory form.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ZuDvrNet.h"
#include "support/recorder_fixture.h"

namespace {

struct Vector {
    const char* message;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// The length argument selects the form: a positive one digests that many bytes in memory, and 0
// takes the first argument as a file path.
TEST(Md5, TheRfcTestSuiteInMemoryAndInFiles) {
    test::TempFolder folder;
    for (const Vector& v : kSuite) {
        const std::string path = (folder.path / "digest.bin").string();
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the digest reads it. Truncation matters because all messages reuse one path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << v.message;
        const std::size_t n = std::strlen(v.message);
        // The empty message can be tested through a file alone, because length 0 would make the
        // message itself a path.
        if (n > 0) {
            const char* memory = ZU_DVR_NET_GetMD5Code(v.message, static_cast<int32_t>(n));
            ASSERT_NE(nullptr, memory);
            EXPECT_STREQ(v.digest, memory) << v.message;
        }
        const char* file = ZU_DVR_NET_GetMD5Code(path.c_str(), 0);
        ASSERT_NE(nullptr, file);
        EXPECT_STREQ(v.digest, file) << v.message;
    }
}

TEST(Md5, FileFormEqualsMemoryFormAcrossChunkBoundaries) {
    test::TempFolder folder;
    // MD5 pads with one byte and an 8-byte length: 55 + 1 + 8 = 64 just fills a block, while 56
    // needs a second one. The sizes around 1024 and the 70000 bytes exercise reading in several
    // chunks.
    for (std::size_t size : {std::size_t(55), std::size_t(56), std::size_t(64), std::size_t(1023), std::size_t(1024),
                             std::size_t(1025), std::size_t(70000)}) {
        std::string bytes(size, '\0');
        // The added i >> 8 keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte
        // 256 is 1. Chunks swapped or read twice would change the digest.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 8));
        const std::string path = (folder.path / "blob.bin").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
        const std::string memory = ZU_DVR_NET_GetMD5Code(bytes.data(), static_cast<int32_t>(size));
        const char* file = ZU_DVR_NET_GetMD5Code(path.c_str(), 0);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(memory, file) << size;
        EXPECT_EQ(32u, memory.size());
    }
}

// The memory result is compared only after the file call, so a text buffer shared by both forms
// would fail here.
TEST(Md5, EachFormKeepsItsOwnText) {
    const char* memory = ZU_DVR_NET_GetMD5Code("abc", 3);
    test::TempFolder folder;
    const std::string path = (folder.path / "a.bin").string();
    std::ofstream(path, std::ios::binary) << "a";
    const char* file = ZU_DVR_NET_GetMD5Code(path.c_str(), 0);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", memory);
    EXPECT_STREQ("0cc175b9c0f1b6a831c399e269772661", file);
}

TEST(Md5, AFileThatCannotBeOpenedPrintsItsMessage) {
    test::TempFolder folder;
    const std::string path = (folder.path / "missing.bin").string();
    testing::internal::CaptureStdout();
    const char* text = ZU_DVR_NET_GetMD5Code(path.c_str(), 0);
    // Flushes what the library printed through stdio before the captured text is taken.
    std::fflush(stdout);
    EXPECT_EQ(path + " can't be openedn", testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(nullptr, ZU_DVR_NET_GetMD5Code(nullptr, 0));
    EXPECT_EQ(nullptr, ZU_DVR_NET_GetMD5Code("abc", -1));
}

}  // namespace
