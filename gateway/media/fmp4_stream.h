// One browser viewer: the channel's access units through GStreamer's MP4 muxer
// in fragmented mode, cut into the init segment and whole fragments for MSE.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <memory>
#include <string>

#include "channel_hub.h"
#include "media_service.h"
#include "mp4_pieces.h"
#include "viewer.h"

namespace zugw::media {

class Fmp4Stream final : public Fmp4Subscription {
public:
    Fmp4Stream(std::shared_ptr<ChannelHub> hub, size_t queueBytes, std::function<void(const std::string&)> log);
    ~Fmp4Stream() override;  // leaves the hub, stops its pipeline

    bool Next(std::string& chunk, std::chrono::milliseconds wait) override;
    bool Ended() const override { return ended_ || (viewer_->Ended() && pieces_.Empty()); }

private:
    bool Build(const std::string& caps);
    void Take(GstBuffer* buffer);  // muxer output into whole boxes
    void CheckBus();

    std::shared_ptr<ChannelHub> hub_;
    std::shared_ptr<Viewer> viewer_;
    std::function<void(const std::string&)> log_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    Mp4Pieces pieces_;                // init segment, then fragments
    bool ended_ = false;
};

}  // namespace zugw::media
