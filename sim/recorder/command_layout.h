// The binary commands as the recorder knows them, for checking what a
// client sends: the header's msgLength, the body bytes behind the header
// and the size of the whole block.  Kept apart from the client's own table
// so that a client that gets a command wrong meets a recorder that refuses it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

constexpr std::size_t kHeaderSize = 20;

struct CommandLayout {
    std::uint32_t code;
    std::uint32_t msgLength;
    std::uint32_t bodySize;   // bytes behind the header that may be non-zero
    std::uint32_t blockSize;  // the whole request as sent
};

// Null for a code the recorder does not know.
const CommandLayout* FindCommandLayout(std::uint32_t code);

// Why a request block breaks its command's layout (magic, reserved word,
// msgLength, bytes behind the body), or an empty text when it does not.
std::string CheckRequest(const CommandLayout& layout, const unsigned char* block);

}  // namespace sim
