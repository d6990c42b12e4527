/*
 * Shared helpers for the media tests: reading clips, running a shell command with a time limit,
 * splitting an Annex B stream and polling for a condition. LoopFeed plays a byte buffer round and
 * round from its own thread. Callers reach its start and stop through the ChannelFeed that Feed()
 * returns, and end the stream with Lose(). The mutex guards the quit and lose flags that the
 * playing thread reads, and is released while a callback runs.
 */
#include "media_test_support.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace zugw::media::test {

std::string ClipPath(const std::string& name) { return std::string(ZUGW_CLIP_DIR) + "/" + name; }

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The limit covers only the first simple command, so in "a; b" the b runs unbounded. Status stays
// -1 if popen fails or the shell is ended by a signal.
CommandResult RunCommand(const std::string& command, int timeoutSeconds) {
    CommandResult result;
    const std::string bounded = "timeout -k 5 " + std::to_string(timeoutSeconds) + " " + command;
    FILE* pipe = popen(bounded.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// In 00 00 00 01 67 42 00 00 00 01 68 the start codes match at offsets 1 and 7, giving the units
// 67 42 and 68. Bytes before the first start code are dropped; the last unit keeps its trailing
// zeros.
std::vector<std::string> NalUnits(const std::vector<uint8_t>& s) {
    std::vector<std::string> units;
    size_t i = 0, start = std::string::npos;
    while (i + 3 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            if (start != std::string::npos) {
                size_t end = i;
                while (end > start && s[end - 1] == 0) --end;  // trailing zeros belong to the next start code
                units.emplace_back(reinterpret_cast<const char*>(&s[start]), end - start);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != std::string::npos && start < s.size())
        units.emplace_back(reinterpret_cast<const char*>(&s[start]), s.size() - start);
    return units;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

LoopFeed::LoopFeed(std::vector<uint8_t> bytes, size_t chunksPerLoop)
    : bytes_(std::move(bytes)), chunk_((bytes_.size() + chunksPerLoop - 1) / chunksPerLoop) {}

LoopFeed::~LoopFeed() { Stop(); }

// Both callbacks capture this, so the LoopFeed must outlive the feed.
ChannelFeed LoopFeed::Feed() {
    ChannelFeed feed;
    feed.start = [this](std::function<void(const uint8_t*, size_t)> onData, std::function<void()> onLost) {
        return Start(std::move(onData), std::move(onLost));
    };
    feed.stop = [this] { Stop(); };
    return feed;
}

int32_t LoopFeed::Start(std::function<void(const uint8_t*, size_t)> onData, std::function<void()> onLost) {
    if (int32_t result = failWith_) return result;
    // Joins an earlier thread first, since assigning over a joinable std::thread terminates the
    // program. A restart therefore counts as a stop too, while a failed start leaves the current
    // playback running.
    Stop();
    ++starts_;
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    lose_ = false;
    running_ = true;
    thread_ = std::thread([this, onData = std::move(onData), onLost = std::move(onLost)] {
        size_t at = 0;
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (lose_) {
                lock.unlock();
                onLost();
                lock.lock();
                break;
            }
            const size_t n = std::min(chunk_, bytes_.size() - at);
            lock.unlock();
            onData(bytes_.data() + at, n);
            lock.lock();
            at = (at + n) % bytes_.size();
            // Steps from the previous deadline, not from now, so time spent in onData does not
            // slow the pace.
            next += std::chrono::milliseconds(40);
            wake_.wait_until(lock, next, [this] { return quit_ || lose_; });
        }
        running_ = false;
    });
    return 0;
}

void LoopFeed::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) return;
        quit_ = true;
        wake_.notify_all();
    }
    // Joined outside the lock, because the playing thread needs the mutex to see quit_ and finish.
    thread_.join();
    ++stops_;
}

void LoopFeed::Lose() {
    std::lock_guard<std::mutex> lock(mutex_);
    lose_ = true;
    wake_.notify_all();
}

void LoopFeed::FailStarts(int32_t result) { failWith_ = result; }

}  // namespace zugw::media::test
