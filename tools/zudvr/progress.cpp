/*
 * Paces and formats the progress display of a long command. The constructor fixes the start time,
 * the quiet setting and whether standard error is a terminal. Update drops calls that come too
 * soon after the last drawing, while Finish skips that test; both end in Draw. Rates are averages
 * since construction, not momentary speeds.
 */
#include "progress.h"

#include <cstdio>

#include "output.h"
#include "platform/console.h"

namespace zudvr {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kTerminalEvery = std::chrono::milliseconds(100);
constexpr auto kLineEvery = std::chrono::seconds(1);
}  // namespace

// Starting lastDraw_ at the start time holds back the first drawing for one full interval, so a
// very short command shows only its final state.
Progress::Progress(std::string what, std::uint64_t total)
    : what_(std::move(what)),
      total_(total),
      terminal_(plat::IsTerminal(plat::StdStream::Error)),
      silent_(Mode().quiet),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

double Progress::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double Progress::Rate(std::uint64_t bytes) const {
    const double s = Seconds();
    return s > 0 ? static_cast<double>(bytes) / 1024.0 / s : 0.0;
}

void Progress::Update(std::uint64_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < (terminal_ ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(kTerminalEvery)
                                     : std::chrono::duration_cast<std::chrono::steady_clock::duration>(kLineEvery)))
        return;
    lastDraw_ = now;
    Draw(bytes, false);
}

void Progress::Finish(std::uint64_t bytes) { Draw(bytes, true); }

void Progress::Draw(std::uint64_t bytes, bool last) {
    if (silent_) return;
    char amount[96];
    if (total_)
        std::snprintf(amount, sizeof amount, "%llu of %llu bytes, %.1f KiB/s", static_cast<unsigned long long>(bytes),
                      static_cast<unsigned long long>(total_), Rate(bytes));
    else
        std::snprintf(amount, sizeof amount, "%llu bytes, %.1f KiB/s", static_cast<unsigned long long>(bytes),
                      Rate(bytes));
    if (terminal_) {
        std::string bar;
        if (total_) {
            // For example, 50 of 200 bytes give 50 * 30 / 200 = 7 marks and 23 dots. The cap at
            // full width keeps the count of dots from wrapping below zero when more bytes arrive
            // than the total.
            const std::uint64_t filled = bytes >= total_ ? kBarWidth : bytes * kBarWidth / total_;
            bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                  std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
        }
        // The carriage return redraws over the old line, and the escape sequence erases what is
        // left of a longer one.
        std::fprintf(stderr, "\r%s %s%s\033[K%s", what_.c_str(), bar.c_str(), amount, last ? "\n" : "");
        drawn_ = true;
    } else if ((!last || drawn_ || bytes) && !(last && drawn_ && bytes == lastLine_)) {
        std::fprintf(stderr, "%s: %s\n", what_.c_str(), amount);
        drawn_ = true;
        lastLine_ = bytes;
    }
    std::fflush(stderr);
}

}  // namespace zudvr
