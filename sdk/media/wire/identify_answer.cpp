/*
 * Takes the info word at offset 24 only when the little-endian word at offset 20 is 1.
 */
#include "sdk/media/wire/identify_answer.h"

namespace zu {

namespace {
constexpr std::size_t kConfirmOffset = 20;
constexpr std::size_t kInfoOffset = 24;
}  // namespace

bool ReadIdentifyAnswer(const unsigned char* block, std::uint32_t* info) {
    if (GetLE32(block + kConfirmOffset) != 1) return false;
    *info = GetLE32(block + kInfoOffset);
    return true;
}

}  // namespace zu
