// One viewer of a channel: the hub offers it every access unit; it queues
// what its bound allows into its own pipeline's source and never blocks.
#pragma once

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "key_frame_gate.h"

namespace zugw::media {

class Viewer {
public:
    // How a viewer's pipeline times the units it takes.
    enum class Timing {
        Arrival,  // stamped when its live pipeline takes them (RTSP: the payloader paces nothing)
        Source,   // the times the hub's parser gave them, kept across recorder restarts (MP4)
    };
    // name: for log lines ("lobby/0 rtsp viewer 3"); log may be empty.
    Viewer(std::string name, size_t queueBytes, Timing timing, std::function<void(const std::string&)> log);
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // The source of this viewer's pipeline; units offered before it is attached are skipped.
    void Attach(GstAppSrc* source);
    // A parsed access unit (caps and buffer); called on the hub's fan-out thread.
    void Offer(GstSample* unit);
    void Resync();   // the recorder's stream restarted: resume at the next key frame
    void End();      // no more units: the channel is gone
    bool Ended() const { return ended_; }
    uint64_t Drops() const;
    const std::string& Name() const { return name_; }

private:
    const std::string name_;
    const size_t queueBytes_;
    const Timing timing_;
    std::function<void(const std::string&)> log_;
    mutable std::mutex mutex_;
    GstAppSrc* source_ = nullptr;
    GstCaps* caps_ = nullptr;
    KeyFrameGate gate_;
    std::atomic<bool> ended_{false};
};

}  // namespace zugw::media
