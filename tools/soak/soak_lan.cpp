/*
 * Builds numbered datagrams for the recorders to send and, in the client, rebuilds each delivered
 * one to compare it. Both directions go through Numbered, so the sender and the check cannot drift
 * apart. Proc reads number and kind from the buffer, builds the same datagram again, adds the
 * sender's address and counts the result in LanWatch.
 */
#include "soak_lan.h"

#include <cstdio>
#include <cstring>

#include "sim/lan/lan_constants.h"

namespace soak {

namespace {
constexpr std::size_t kNumberAt = 24;  // past the sender's text, which the client writes
constexpr std::size_t kKindAt = 28;
constexpr std::uint8_t kAlarm = 'A', kAnswer = 'D';
// AlarmDatagram clears this bit and MalformedDatagram sets it, so a buffer that carries it should
// have been dropped by the listener.
constexpr std::uint32_t kMalformedBit = 0x80000000u;

std::uint32_t NumberOf(const std::uint8_t* b) {
    return std::uint32_t(b[kNumberAt]) | std::uint32_t(b[kNumberAt + 1]) << 8 |
           std::uint32_t(b[kNumberAt + 2]) << 16 | std::uint32_t(b[kNumberAt + 3]) << 24;
}

sim::Datagram Numbered(std::size_t size, std::uint32_t n, std::uint8_t kind) {
    sim::Datagram d = sim::MarkedDatagram(size, static_cast<std::uint8_t>(n));
    // Lowest byte first, as NumberOf reads it: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) d[kNumberAt + i] = static_cast<std::uint8_t>(n >> (8 * i));
    d[kKindAt] = kind;
    return d;
}
}  // namespace

sim::Datagram AlarmDatagram(std::uint32_t n) {
    // Sizes vary with the number: n = 1 gives 117 bytes, n = 41 gives 80 + 1517 % 1500 = 97.
    return Numbered(80 + (std::size_t{n} * 37) % 1500, n & ~kMalformedBit, kAlarm);
}

sim::Datagram SearchAnswer() { return Numbered(200, 0, kAnswer); }

sim::Datagram MalformedDatagram(std::uint32_t n) {
    sim::Datagram d = Numbered(300, n | kMalformedBit, kAlarm);
    // Odd numbers are cut one byte below the minimum length; even ones keep their size but have a
    // byte of the mark inverted.
    if (n % 2) d.resize(sim::kLanMinLength - 1);
    else d[sim::kLanMarkOffset] ^= 0xFF;
    return d;
}

LanWatch& LanWatch::The() {
    static LanWatch w;
    return w;
}

LanWatch::LanWatch() {
    window_.proc = &LanWatch::Proc;
    window_.user = reinterpret_cast<uintptr_t>(this);
}

// The buffer is the datagram's first 1,024 bytes with the sender's dotted
// address from byte 8, the rest zero.
intptr_t LanWatch::Proc(ZuWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* self = reinterpret_cast<LanWatch*>(window->user);
    const auto* buffer = reinterpret_cast<const std::uint8_t*>(wParam);
    const auto* from = reinterpret_cast<const std::uint8_t*>(lParam);
    if (message != kMessage || !buffer || !from) {
        ++self->wrong;
        return 0;
    }
    const std::uint32_t n = NumberOf(buffer);
    const bool answer = buffer[kKindAt] == kAnswer;
    const sim::Datagram sent = answer ? SearchAnswer() : AlarmDatagram(n);
    std::uint8_t want[ZU_LAN_BUFFER_SIZE] = {};
    // A longer datagram is cut to the buffer size, and a shorter one leaves the zeros behind it.
    std::memcpy(want, sent.data(), sent.size() < sizeof want ? sent.size() : sizeof want);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", from[4], from[5], from[6], from[7]);
    std::memcpy(want + ZU_LAN_SENDER_OFFSET, text, std::strlen(text) + 1);
    if ((n & kMalformedBit) || std::memcmp(want, buffer, sizeof want) != 0) {
        ++self->wrong;
        return 0;
    }
    ++(answer ? self->answers : self->alarms);
    return 0;
}

}  // namespace soak
