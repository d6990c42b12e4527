/*
 * Holds a fixed table of the known commands and tests a received block against its row. The caller
 * looks the row up by command code, reads as many bytes as its blockSize says, and only then asks
 * for the check, which returns the first mismatch as text.
 */
#include "sim/recorder/command_layout.h"

namespace sim {

namespace {

constexpr std::uint32_t kBlock = 500;
constexpr std::uint32_t kLargeBlock = 1024;

// Snapshot (34) and picture stream (35) carry a 28-byte body that their
// msgLength of 20 does not count.
constexpr CommandLayout kSpecs[] = {
    {3, 104, 84, kBlock},   {7, 172, 152, kBlock}, {8, 152, 132, kBlock},   {9, 40, 20, kBlock},
    {10, 28, 8, kBlock},    {14, 20, 0, kBlock},   {15, 44, 24, kBlock},    {17, 24, 4, kBlock},
    {18, 28, 8, kBlock},    {20, 28, 8, kBlock},   {24, 52, 32, kBlock},    {25, 84, 64, kBlock},
    {26, 84, 64, kBlock},   {27, 44, 24, kBlock},  {28, 44, 24, kBlock},    {29, 52, 32, kBlock},
    {30, 36, 16, kBlock},   {31, 116, 96, kBlock}, {32, 500, 480, kLargeBlock}, {33, 40, 20, kBlock},
    {34, 20, 28, kBlock},   {35, 20, 28, kBlock},  {158, 36, 16, kBlock},
};

std::uint32_t BE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

// The pointer leads into the static table, so it stays valid and nobody frees it.
const CommandLayout* FindCommandLayout(std::uint32_t code) {
    for (const CommandLayout& s : kSpecs)
        if (s.code == code) return &s;
    return nullptr;
}

std::string CheckRequest(const CommandLayout& layout, const unsigned char* block) {
    const std::string command = "command " + std::to_string(layout.code) + ": ";
    if (BE32(block) != 1) return command + "magic " + std::to_string(BE32(block)) + " is not 1";
    // Compares the whole 32-bit field, so a code with higher bits set fails even when its low byte
    // matches.
    if (BE32(block + 4) != layout.code) return command + "command field " + std::to_string(BE32(block + 4));
    if (BE32(block + 12) != 0) return command + "reserved word is not 0";
    const std::uint32_t length = BE32(block + 16);
    if (length != layout.msgLength)
        return command + "msgLength " + std::to_string(length) + ", not " + std::to_string(layout.msgLength);
    // Command 10 has 8 body bytes, so bytes 28 to 499 must be zero.
    for (std::size_t i = kHeaderSize + layout.bodySize; i < layout.blockSize; ++i)
        if (block[i] != 0) return command + "byte " + std::to_string(i) + " behind the body is not 0";
    return std::string();
}

}  // namespace sim
