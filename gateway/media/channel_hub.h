// One recorder channel and its viewers: a single recorder stream however many
// viewers watch, started on the first, stopped a while after the last, restarted
// with backoff when lost; its bytes detected, parsed once and offered to every viewer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_feed.h"
#include "gst_util.h"
#include "ingest.h"
#include "media_service.h"
#include "viewer.h"

namespace zugw::media {

struct HubOptions {
    int lingerMs = 5000;
    std::chrono::milliseconds detectTimeout{5000};  // bytes but no verdict this long: refused
    std::chrono::milliseconds restartMin{250}, restartMax{8000};
    std::function<void(const std::string& line)> log;
    std::function<void(const std::string& recorder, int channel, const std::string& event)> onEvent;
};

class ChannelHub {
public:
    ChannelHub(std::string recorder, int channel, ChannelFeed feed, HubOptions options, size_t gopLimitBytes);
    ~ChannelHub();  // Close()
    ChannelHub(const ChannelHub&) = delete;
    ChannelHub& operator=(const ChannelHub&) = delete;

    // A new viewer starts the recorder's stream if it is not running.
    void AddViewer(const std::shared_ptr<Viewer>& viewer);
    void RemoveViewer(const Viewer* viewer);
    enum class CapsState { Ready, Waiting, Refused };
    // The parsed stream's caps once known (Ready); Refused (with the reason) when
    // the format was refused, the recorder would not start or the hub closed;
    // Waiting (with the reason) when the wait ran out.
    CapsState WaitForCaps(std::chrono::milliseconds wait, std::string* capsOrError);
    // Connects a viewer to its pipeline's source and replays the units since the
    // last key frame, so it starts at once instead of at the next key frame.
    void Attach(Viewer& viewer, GstAppSrc* source);
    // Viewers told, the recorder's stream stopped, the supervising thread joined.
    void Close();

    ChannelStats Stats() const;
    const std::string& Name() const { return name_; }
    const std::string& Recorder() const { return recorder_; }
    int Channel() const { return channel_; }

private:
    using Clock = std::chrono::steady_clock;

    void Supervise();
    void OnData(uint64_t generation, const uint8_t* data, size_t length);
    void OnLost(uint64_t generation);
    void OnUnit(GstSample* unit);
    void OnIngestError(uint64_t generation, const std::string& error);
    void Refuse(uint64_t generation, const std::string& reason);
    void Emit(const std::string& event);
    void Log(const std::string& line) const;
    void DropIngest();  // stream stopped: the next start detects afresh

    const std::string recorder_;
    const int channel_;
    const std::string name_;
    ChannelFeed feed_;
    HubOptions options_;
    size_t gopLimit_;

    // State of the stream and its viewers.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Viewer>> viewers_;
    std::thread supervisor_;
    bool supervising_ = false;
    bool closing_ = false;
    bool streaming_ = false;
    bool lost_ = false;
    bool refused_ = false;
    bool startFailed_ = false;
    std::string refusal_;
    std::string caps_;
    int32_t startResult_ = 0;
    CapsPtr lastCaps_;
    std::vector<SamplePtr> gop_;  // units since the last key frame, for new viewers
    size_t gopBytes_ = 0;
    Clock::time_point lingerUntil_{};
    Clock::time_point nextStart_{};
    Clock::duration backoff_{};
    std::atomic<uint64_t> generation_{0};
    uint64_t restarts_ = 0;
    uint64_t pastDrops_ = 0;
    std::atomic<uint64_t> bytes_{0};
    std::string format_;

    // The recorder's bytes on their way to the parser (receive thread).
    std::mutex ingestMutex_;
    std::vector<uint8_t> probe_;
    Clock::time_point probeSince_{};
    uint64_t ingestGeneration_ = 0;
    std::atomic<uint64_t> refusedGeneration_{0};
    bool backlogLogged_ = false;
    std::unique_ptr<Ingest> ingest_;
};

}  // namespace zugw::media
