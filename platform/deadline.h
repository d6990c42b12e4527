// The end of an operation's overall time, carried through each of its waits
// so that a peer which keeps every single wait short cannot hold the caller
// longer than the operation's bound.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace plat {

class Deadline {
public:
    // No overall bound: every wait keeps only its own limit.
    static Deadline Never() { return Deadline(); }
    // ms from now; bounds of up to about 24 days survive the tick's wrap.
    static Deadline InMs(std::uint32_t ms) { return Deadline(TickMs(), ms > kLongestMs ? kLongestMs : ms); }

    bool Bounded() const { return bounded_; }
    bool Expired() const { return bounded_ && Elapsed() >= span_; }
    // Milliseconds left (0 once expired); Never() gives kForever.
    long LeftMs() const {
        if (!bounded_) return kForever;
        std::uint32_t e = Elapsed();
        return e >= span_ ? 0 : static_cast<long>(span_ - e);
    }
    // A wait of waitMs (negative: without limit) cut to what is left.
    long Cap(long waitMs) const {
        if (!bounded_) return waitMs;
        long left = LeftMs();
        return waitMs < 0 || waitMs > left ? left : waitMs;
    }
    // The earlier of the two.
    Deadline Sooner(const Deadline& other) const {
        if (!other.bounded_) return *this;
        if (!bounded_) return other;
        return other.LeftMs() < LeftMs() ? other : *this;
    }

    static constexpr long kForever = -1;
    // Longest bound: its milliseconds fit a 32-bit long.
    static constexpr std::uint32_t kLongestMs = 0x7FFFFFFFu;

private:
    Deadline() = default;
    Deadline(std::uint32_t start, std::uint32_t span) : bounded_(true), start_(start), span_(span) {}
    std::uint32_t Elapsed() const { return TickMs() - start_; }

    bool bounded_ = false;
    std::uint32_t start_ = 0;
    std::uint32_t span_ = 0;
};

}  // namespace plat
