/*
 * Streams live channels from a recorder into files or standard output, and can compare the bytes
 * with a known pattern. StreamChannels registers OnData for each channel and starts it; from then
 * on OnData writes and counts on the receive thread while the main loop watches the counters,
 * draws the status line and waits for the deadline, an interrupt, the loss of all streams or a
 * closed pipe. Then the channels are stopped, their files closed, the failures turned into one
 * exit code and the summary printed.
 */
#include "live_session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "results.h"

namespace zudvr {

namespace {

using Clock = std::chrono::steady_clock;

// The atomic members pass between the receive thread and the main thread. number, file, ownsFile
// and pattern are set before the callback is registered and stay fixed while it runs; the rest
// belongs to the main thread. The library is given this object's address, so it must not move or
// go away while the stream runs.
struct Channel {
    int number = 0;
    std::string fileName;
    std::FILE* file = nullptr;
    bool ownsFile = false;
    PatternFn pattern = nullptr;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> readerGone{false};  // standard output's reader closed the pipe
    bool silent = false;                  // started, but nothing arrived in the whole run
    bool reportedLoss = false;
    bool started = false;
    ZuResult startResult = 0;
    // The rate the status line shows, over the last second or so.
    std::uint64_t rateBytes = 0;
    Clock::time_point rateSince{};
    double rate = 0;
};

// Runs on the channel's receive thread.
void ZU_STDCALL OnData(DeviceHandle, int32_t, int32_t, unsigned char* data, int32_t length, ZuUserWord context) {
    auto* c = reinterpret_cast<Channel*>(context);
    // The loss is signalled through the length argument, so it is handled before anything treats
    // length as a size.
    if (length == STREAM_LOST) {
        c->lost.store(true);
        return;
    }
    if (length <= 0) return;
    if (c->pattern) {
        // The pattern depends on the position in the whole stream: after 1000 bytes, data[5] is
        // compared with the pattern at 1005. The counter is therefore raised only at the end of
        // the function.
        const std::uint64_t at = c->bytes.load();
        for (int32_t i = 0; i < length; ++i)
            if (data[i] != c->pattern(c->number, at + static_cast<std::uint64_t>(i))) ++c->mismatches;
    }
    // After a failed write the channel goes on counting and comparing but writes no more.
    if (c->file && !c->writeFailed.load()) {
        errno = 0;
        if (std::fwrite(data, 1, static_cast<std::size_t>(length), c->file) != static_cast<std::size_t>(length) ||
            (!c->ownsFile && std::fflush(c->file) != 0)) {
            c->writeFailed.store(true);
            // Only a closed pipe on standard output counts as the reader leaving; a file's write
            // error stays a plain failure. errno was cleared above so that an old value cannot
            // mislead.
            c->readerGone.store(!c->ownsFile && errno == EPIPE);
        }
    }
    c->bytes += static_cast<std::uint64_t>(length);
}

std::string Amount(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // 1023 stays "1023 B" and 1536 becomes "1.5 KiB"; beyond TiB the number just grows.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit ? "%.1f %s" : "%.0f %s", bytes, kUnits[unit]);
    return text;
}

// One line on standard error, redrawn in place.
class StatusLine {
public:
    explicit StatusLine(bool on) : on_(on) {}
    void Draw(std::vector<std::unique_ptr<Channel>>& channels, Clock::time_point now) {
        if (!on_) return;
        std::string text;
        for (auto& c : channels) {
            if (!c->started) continue;
            const std::uint64_t bytes = c->bytes.load();
            const double span = std::chrono::duration<double>(now - c->rateSince).count();
            // The rate is renewed after a second or more and divided by the true span: 512000
            // bytes in 1.25 s show as 400.0 KiB/s. Until the first second is over it shows 0.
            if (span >= 1.0) {
                c->rate = static_cast<double>(bytes - c->rateBytes) / span;
                c->rateBytes = bytes;
                c->rateSince = now;
            }
            text += (text.empty() ? "ch" : "  ch") + std::to_string(c->number) + " " + Amount(double(bytes)) + " " +
                    Amount(c->rate) + "/s" + (c->lost.load() ? " lost" : "");
        }
        Put(text);
    }
    void Clear() {
        if (on_ && width_) Put("");
    }

private:
    // The text is written a second time so that the cursor ends right behind it, not behind the
    // padding. A line of 30 characters after one of 34 gets four spaces.
    void Put(const std::string& text) {
        // Spaces over what the longer line before left.
        std::fprintf(stderr, "\r%s%*s\r%s", text.c_str(), static_cast<int>(width_ > text.size() ? width_ - text.size() : 0),
                     "", text.c_str());
        std::fflush(stderr);
        width_ = text.size();
    }
    bool on_;
    std::size_t width_ = 0;
};

// elapsed is a divisor and must be above zero, which StreamChannels ensures.
void PrintSummary(const LiveRequest& request, const std::vector<std::unique_ptr<Channel>>& channels, double elapsed,
                  bool interrupted) {
    // With the stream itself on standard output, the summary is a message.
    std::FILE* out = request.out == "-" ? stderr : Results();
    if (request.out == "-" && Mode().quiet) return;
    if (Mode().json) {
        JsonWriter json(out);
        json.BeginObject().Key("channels").BeginArray();
        for (const auto& c : channels) {
            json.BeginObject().Field("channel", c->number).Field("started", c->started);
            // The JSON form lists a channel that did not start, with its result; the text form
            // leaves it out, as the failed start has already been reported.
            if (!c->started) {
                json.Field("resultName", ZuResultName(c->startResult)).Field("result", c->startResult).EndObject();
                continue;
            }
            const auto bytes = c->bytes.load();
            json.Field("bytes", bytes).Field("seconds", elapsed).Field("bytesPerSecond", double(bytes) / elapsed);
            // A channel that never sent a byte counts as lost, with its reason.
            json.Field("lost", c->lost.load() || c->silent);
            if (c->silent) json.Field("reason", "no data");
            else if (c->lost.load()) json.Field("reason", "stream lost");
            if (!c->fileName.empty()) json.Field("file", c->fileName);
            json.EndObject();
        }
        json.EndArray().Field("interrupted", interrupted).EndObject().Finish();
        return;
    }
    for (const auto& c : channels) {
        if (!c->started) continue;
        const auto bytes = static_cast<unsigned long long>(c->bytes.load());
        std::fprintf(out, "channel %d: %llu bytes in %.1f s, %.1f KiB/s", c->number, bytes, elapsed,
                     static_cast<double>(bytes) / 1024.0 / elapsed);
        if (c->pattern)
            std::fprintf(out, ", %s", c->mismatches.load() ? "bytes DIFFER from the pattern" : "every byte as sent");
        if (c->lost.load()) std::fprintf(out, ", stream lost");
        if (c->silent) std::fprintf(out, ", no data");
        if (!c->fileName.empty() && request.out != "-") std::fprintf(out, ", in %s", c->fileName.c_str());
        std::fprintf(out, "\n");
    }
    if (interrupted) std::fprintf(out, "stopped by an interrupt after %.1f s\n", elapsed);
    std::fflush(out);
}

}  // namespace

// Channel 3 of "rec" goes to "rec.ch3".
std::string LiveFileName(const std::string& out, int channel) { return out + ".ch" + std::to_string(channel); }

int StreamChannels(DeviceHandle device, const LiveRequest& request) {
    int exitCode = kExitOk;
    // The first failure decides the exit code; later ones still print their messages.
    auto fail = [&exitCode](int code) {
        if (exitCode == kExitOk) exitCode = code;
    };
    std::vector<std::unique_ptr<Channel>> channels;
    for (int n : request.channels) {
        auto c = std::make_unique<Channel>();
        c->number = n;
        c->pattern = request.pattern;
        if (request.out == "-") {
            c->file = Results();
            plat::SetBinaryMode(c->file);
        } else if (!request.out.empty()) {
            c->fileName = LiveFileName(request.out, n);
            // A channel whose file cannot be opened is left out entirely, while the others go on.
            if (!(c->file = std::fopen(c->fileName.c_str(), "wb"))) {
                Complain("channel %d: cannot write %s", n, c->fileName.c_str());
                fail(kExitFailure);
                continue;
            }
            c->ownsFile = true;
        }
        // The callback is in place before the start, so the first data finds it. Moving the
        // unique_ptr into the vector later does not change the address given here.
        ZU_DVR_NET_SetRealDataCallBack(device, n, reinterpret_cast<ZuUserWord>(c.get()), &OnData);
        c->startResult = ZU_DVR_NET_StartRealAV(device, 0, n, 0, 0, 0, 0, nullptr, nullptr);
        if (c->startResult != 0) {
            Complain("channel %d: start failed: %s", n, DescribeResult(c->startResult).c_str());
            fail(ExitForResult(c->startResult));
        } else {
            c->started = true;
        }
        // A channel that failed to start is kept too, so that its file gets closed and the summary
        // can name its result.
        channels.push_back(std::move(c));
    }

    // The time runs from after the last start, though bytes that arrived during the starts are
    // counted.
    const auto begin = Clock::now();
    for (auto& c : channels) c->rateSince = begin;
    const auto deadline = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                      request.seconds > 0 ? request.seconds : 0));
    StatusLine status(request.statusLine);
    bool interrupted = false;
    bool readerGone = false;  // the pipe's reader has what it wanted: a quiet end
    // With nothing started the wait is skipped, but the cleanup and the summary still run.
    const bool anyStarted = std::any_of(channels.begin(), channels.end(), [](auto& c) { return c->started; });
    while (anyStarted) {
        const auto now = Clock::now();
        if (request.seconds > 0 && now >= deadline) break;
        auto wait = std::chrono::milliseconds(250);
        // The cast rounds down, so a millisecond is added: 100.4 ms left gives a wait of 101.
        // Without it the loop would spin through waits of zero just before the deadline.
        if (request.seconds > 0)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                      std::chrono::milliseconds(1));
        if (plat::WaitForInterrupt(static_cast<std::uint32_t>(wait.count()))) {
            interrupted = true;
            break;
        }
        bool streaming = false;
        for (auto& c : channels) {
            if (!c->started) continue;
            // Each loss is reported once, and the status line is cleared first so that the message
            // does not run into it.
            if (c->lost.load() && !c->reportedLoss) {
                c->reportedLoss = true;
                status.Clear();
                Complain("channel %d: stream lost after %llu bytes", c->number,
                         static_cast<unsigned long long>(c->bytes.load()));
            }
            streaming |= !c->lost.load();
            readerGone |= c->readerGone.load();
        }
        // One lost channel does not end the run; it ends when no started channel is still
        // streaming, or when the pipe's reader has gone.
        if (!streaming || readerGone) break;
        status.Draw(channels, Clock::now());
    }
    status.Clear();
    // At least a millisecond, so that the rates never divide by zero.
    const double elapsed = std::max(1e-3, std::chrono::duration<double>(Clock::now() - begin).count());

    for (auto& c : channels) {
        // The stop comes before the close, because OnData writes to the file while the stream
        // runs.
        if (c->started) ZU_DVR_NET_StopRealAV(device, c->number);
        // A failed close means buffered bytes were not stored, so it is recorded as a write
        // failure and reported below.
        if (c->ownsFile && std::fclose(c->file) != 0) c->writeFailed.store(true);
        if (c->file && !c->ownsFile) std::fflush(c->file);
        if (!c->started) continue;
        // An empty channel is blamed only if the run was not cut short, since data might still
        // have come.
        c->silent = c->bytes.load() == 0 && !c->lost.load() && !interrupted && !readerGone;
        if (c->silent) Complain("channel %d: no data arrived in %.1f s", c->number, elapsed);
        // The order matters because fail keeps the first code: a lost channel that also has
        // mismatches gives kExitLost.
        if (c->lost.load() || c->silent) fail(kExitLost);
        if (c->mismatches.load()) fail(kExitFailure);
        if (c->writeFailed.load() && !c->readerGone.load()) {
            Complain("channel %d: cannot write %s", c->number, c->fileName.empty() ? "standard output" : c->fileName.c_str());
            fail(kExitFailure);
        }
    }
    // No summary is printed for a reader that has gone, but failures recorded before, such as a
    // channel that did not start, still set the exit code.
    if (readerGone) return exitCode;
    PrintSummary(request, channels, elapsed, interrupted);
    return exitCode;
}

}  // namespace zudvr
