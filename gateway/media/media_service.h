// The gateway's media engine: every mounted recorder channel served over RTSP
// and as live fragmented MP4, one recorder stream per channel for all viewers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channel_feed.h"

namespace zugw::media {

struct MediaOptions {
    std::string rtspListen = "127.0.0.1:8554";        // host:port
    std::string rtspUser, rtspPassword;                // empty user: no RTSP authentication
    int lingerMs = 5000;                               // stop the recorder's stream this long after the last viewer leaves
    size_t viewerQueueBytes = 4u << 20;                // per viewer; beyond it, drop to the next key frame (counted, logged)
    std::function<void(const std::string& line)> log;  // one event per line, never a secret
    // "stream_started", "stream_stopped", "stream_lost", "stream_restored", "format_unknown"
    std::function<void(const std::string& recorder, int channel, const std::string& event)> onEvent;
};

struct ChannelStats {
    std::string format;
    uint64_t bytes = 0;
    int viewers = 0;
    uint64_t restarts = 0;
    uint64_t drops = 0;
    bool running = false;
};

class Fmp4Subscription {  // one browser viewer; destroying it unsubscribes
public:
    virtual ~Fmp4Subscription() = default;
    // The next piece of a fragmented MP4 (init segment first, then whole fragments);
    // false when the channel ended or the wait ran out with nothing.
    virtual bool Next(std::string& chunk, std::chrono::milliseconds wait) = 0;
    virtual bool Ended() const = 0;
};

class MediaService {
public:
    explicit MediaService(MediaOptions options);
    ~MediaService();                                   // Stop()
    MediaService(const MediaService&) = delete;
    MediaService& operator=(const MediaService&) = delete;

    bool Start(std::string* error);                    // binds the RTSP port; runs its own loop thread
    void Stop();                                       // viewers told, streams stopped, threads joined
    void AddChannel(const std::string& recorder, int channel, ChannelFeed feed);  // mounts /<recorder>/<channel>
    void RemoveRecorder(const std::string& recorder);  // unmounts its channels, viewers told, streams stopped
    std::optional<ChannelStats> Stats(const std::string& recorder, int channel) const;
    // Live fragmented MP4 for browsers (MSE), sharing the channel's one recorder
    // stream with the RTSP viewers; null for an unknown channel.
    std::unique_ptr<Fmp4Subscription> SubscribeFmp4(const std::string& recorder, int channel);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zugw::media
