// The identification answer as a device being opened reads it: the exact
// read takes a whole 500-byte block (anything shorter is a receive failure
// before the reader sees it), then the reader.  It confirms exactly when the
// word at offset 20 is 1, and then reports the word at offset 24.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "sdk/media/wire/identify_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < zu::kIdentifyAnswerSize || size > 4096) return 0;
    // An exact-size block: a read past it is an overrun.
    std::unique_ptr<unsigned char[]> block(new unsigned char[zu::kIdentifyAnswerSize]);
    std::memcpy(block.get(), data, zu::kIdentifyAnswerSize);
    std::uint32_t info = 0xDEADBEEFu;
    const bool confirmed = zu::ReadIdentifyAnswer(block.get(), &info);
    if (confirmed != (fuzz::LE32(data + 20) == 1)) __builtin_trap();
    if (info != (confirmed ? fuzz::LE32(data + 24) : 0xDEADBEEFu)) __builtin_trap();
    return 0;
}
