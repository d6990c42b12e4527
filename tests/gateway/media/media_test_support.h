// What the media engine's tests share: the clips, a recorder channel that plays
// one in a loop, and running ffprobe/ffmpeg.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <cctype>

#include "channel_feed.h"

namespace zugw::media::test {

std::string ClipPath(const std::string& name);  // clip.264, clip.265, clip.ps, clip.ts
std::vector<uint8_t> ReadFile(const std::string& path);

struct CommandResult {
    int status = -1;
    std::string out;  // standard output
};
// Runs a shell command, bounded by `timeout` seconds.
CommandResult RunCommand(const std::string& command, int timeoutSeconds = 30);

// The NAL units of an Annex B stream, without their start codes.
std::vector<std::string> NalUnits(const std::vector<uint8_t>& stream);

// Waits for a condition, polling, with a generous bound.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// A recorder channel playing bytes in a loop, about 25 chunks a second, from
// a thread of its own like the library's receive thread.
class LoopFeed {
public:
    explicit LoopFeed(std::vector<uint8_t> bytes, size_t chunksPerLoop = 100);
    ~LoopFeed();
    ChannelFeed Feed();
    void Lose();                   // the stream ends by itself (onLost)
    void FailStarts(int32_t result);  // the next starts fail with result (0: they succeed again)
    int Starts() const { return starts_; }
    int Stops() const { return stops_; }
    bool Running() const { return running_; }

private:
    int32_t Start(std::function<void(const uint8_t*, size_t)> onData, std::function<void()> onLost);
    void Stop();

    std::vector<uint8_t> bytes_;
    size_t chunk_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    bool lose_ = false;
    std::atomic<int32_t> failWith_{0};
    std::atomic<int> starts_{0}, stops_{0};
    std::atomic<bool> running_{false};
};

// Test names after the clip: "clip_264".
template <typename Param>
std::string ClipName(const ::testing::TestParamInfo<Param>& info) {
    std::string name = info.param.clip;
    for (auto& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace zugw::media::test
