// A hostile recorder for the sweeps: an answer cut at a byte offset and then
// closed or held open (the peer stalls), and a runner that plays many cases
// at once, so the waits of the stalling cases do not add up.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/recorder/recorder_sim.h"

namespace hostile {

using Bytes = std::vector<unsigned char>;

enum class Ending { Close, Stall };
inline const char* Name(Ending e) { return e == Ending::Close ? "close" : "stall"; }
inline void PrintTo(Ending e, std::ostream* os) { *os << Name(e); }

// What one case saw: the call's result, how long the call took, and whether
// every connection the library made was closed again afterwards.
struct Outcome {
    std::int32_t code = 0x7FFFFFFF;
    std::uint32_t ms = 0;
    bool closed = false;
    bool intact = true;  // the caller's memory around its buffers
};

// The library's one wait for a peer, and what a stalled call may take on top
// of it on a loaded machine under the sanitizers.
constexpr std::uint32_t kWaitMs = 5000;
constexpr std::uint32_t kSlackMs = 4000;
// A closed connection needs no wait at all.
constexpr std::uint32_t kClosedBoundMs = 3000;

inline std::uint32_t Bound(Ending e) { return e == Ending::Close ? kClosedBoundMs : kWaitMs + kSlackMs; }

// A handler that writes the first n bytes of the answer, then ends as told
// (a stall lasts until the library closes the connection).
inline sim::RecorderSim::CommandHandler Cut(Bytes answer, std::size_t n, Ending ending) {
    return [answer = std::move(answer), n, ending](sim::RecorderSim& s, sim::Connection& c, const sim::Request&) {
        if (n > 0) c.WriteAll(answer.data(), std::min(n, answer.size()));
        if (ending == Ending::Stall) s.HoldUntilClosed(c);
        c.Close();
    };
}

inline void PutLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// An answer that announces length in its first word and carries errorcode,
// with as many bytes as it announces (at most cap).
inline Bytes Announcing(std::uint32_t length, std::int32_t errorcode, std::size_t cap = 1024) {
    Bytes b(std::max<std::size_t>(8, std::min<std::size_t>(length, cap)), 0);
    PutLE32(b.data(), length);
    PutLE32(b.data() + 4, static_cast<std::uint32_t>(errorcode));
    return b;
}

#if defined(ZU_SWEEP_SAMPLE)
constexpr bool kSample = true;
#else
constexpr bool kSample = false;
#endif

// The byte offsets a sweep cuts at: every one before the answer's end.  The
// Windows build runs under an emulator whose every wait costs more: there a
// sample of them, always with the first and the last.
inline std::vector<std::size_t> Offsets(std::size_t length) {
    std::vector<std::size_t> out;
    const std::size_t step = !kSample ? 1 : length > 16 ? length / 8 : 3;
    for (std::size_t i = 0; i < length; i += step) out.push_back(i);
    if (out.back() != length - 1) out.push_back(length - 1);
    return out;
}

// Plays cases 0..n-1, up to `parallel` at a time, and returns their outcomes
// in case order.  Assertions stay with the caller's thread.
inline std::vector<Outcome> RunAll(std::size_t n, const std::function<Outcome(std::size_t)>& play,
                                   std::size_t parallel = 64) {
    std::vector<Outcome> out(n);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < std::min(parallel, n); ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < n;) out[i] = play(i);
        });
    for (auto& t : workers) t.join();
    return out;
}

// Times one call.
template <typename F>
std::int32_t Timed(std::uint32_t* ms, F&& call) {
    const std::uint32_t start = plat::TickMs();
    std::int32_t r = call();
    *ms = plat::TickMs() - start;
    return r;
}

// A block with guard bytes on both sides, to show that the library wrote
// nothing outside the part it was given.
struct Guarded {
    static constexpr std::size_t kGuard = 32;
    static constexpr unsigned char kMark = 0xA5;
    Bytes all;
    explicit Guarded(std::size_t size) : all(size + 2 * kGuard, kMark) {}
    unsigned char* data() { return all.data() + kGuard; }
    std::size_t size() const { return all.size() - 2 * kGuard; }
    Bytes Inside() const { return Bytes(all.begin() + kGuard, all.end() - kGuard); }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (all[i] != kMark || all[all.size() - 1 - i] != kMark) return false;
        return true;
    }
};

}  // namespace hostile
