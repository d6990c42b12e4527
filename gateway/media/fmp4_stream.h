// One browser viewer: the channel's access units through GStreamer's MP4 muxer
// in fragmented mode, cut into the init segment and whole fragments for MSE.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "channel_hub.h"
#include "media_service.h"
#include "viewer.h"

namespace zugw::media {

class Fmp4Stream final : public Fmp4Subscription {
public:
    Fmp4Stream(std::shared_ptr<ChannelHub> hub, size_t queueBytes, std::function<void(const std::string&)> log);
    ~Fmp4Stream() override;  // leaves the hub, stops its pipeline

    bool Next(std::string& chunk, std::chrono::milliseconds wait) override;
    bool Ended() const override { return ended_ || (viewer_->Ended() && ready_.empty()); }

private:
    bool Build(const std::string& caps);
    void Take(GstBuffer* buffer);  // muxer output into whole boxes
    void CheckBus();

    std::shared_ptr<ChannelHub> hub_;
    std::shared_ptr<Viewer> viewer_;
    std::function<void(const std::string&)> log_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    std::string pending_;             // muxer bytes not yet a whole box
    std::string building_;            // boxes of the piece being assembled
    std::deque<std::string> ready_;   // init segment, then fragments
    bool ended_ = false;
};

}  // namespace zugw::media
