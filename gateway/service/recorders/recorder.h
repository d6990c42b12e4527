// One configured recorder: its device opened with the public API, kept open
// (a health check every few seconds, reopened with backoff when lost), its
// status for the API, and every call to it timed and counted.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "ZuDvrNet.h"
#include "config/gateway_config.h"
#include "events/event.h"
#include "metrics/metrics.h"

namespace zugw {

class LiveChannels;

struct RecorderStatus {
    std::string state;          // "connecting", "online", "unreachable"
    bool identified = false;
    std::int32_t type = 0, subType = 0;
    ZuResult lastError = 0;     // 0: none yet
    std::string lastErrorCall, lastErrorAt;
    std::string since;          // when the state began
    std::uint64_t reconnects = 0;
};

struct RecorderHooks {
    std::function<void(const std::string&)> log;
    std::function<void(Event)> event;
    std::function<void(const std::string& recorder, bool online)> online;  // every change, the first open too
    Metrics* metrics = nullptr;
    int healthSeconds = 10;
};

// The result's name (ZuResultName), or "RECORDER_<code>" for the recorder's
// own answers, which the header does not name.
std::string ResultName(ZuResult rc);

// Whether a result means the recorder could not be reached (rather than
// that it refused).
bool IsUnreachable(ZuResult rc);

class Recorder {
public:
    Recorder(RecorderConfig config, RecorderHooks hooks);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void Start();
    void Stop();  // live streams ended, device closed, thread joined

    const RecorderConfig& Config() const { return config_; }
    const std::string& Name() const { return config_.name; }
    RecorderStatus Status() const;
    bool HasChannel(int channel) const;

    // Runs fn with the open device (a shared hold: the device is not closed
    // meanwhile); without one, ERR_CONNECT and no traffic.  Timed, counted,
    // and a failure to reach the recorder wakes the health check.
    ZuResult Call(const char* name, const std::function<ZuResult(DeviceHandle)>& fn);

    LiveChannels& Live() { return *live_; }

private:
    friend class LiveChannels;
    void Run();
    bool WaitFor(std::chrono::milliseconds ms);  // false: stopping
    void SetState(const std::string& state, bool announce);
    void NoteFailure(const char* call, ZuResult rc);
    void CloseDevice();

    const RecorderConfig config_;
    RecorderHooks hooks_;
    std::unique_ptr<LiveChannels> live_;

    mutable std::shared_mutex deviceLock_;
    DeviceHandle device_ = nullptr;
    std::uint64_t generation_ = 0;  // counts opens, so that a stream knows its device

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false, poke_ = false;
    RecorderStatus status_;
    bool everOnline_ = false;
    std::thread thread_;
};

}  // namespace zugw
