#include "media_service.h"

namespace zugw::media {

struct MediaService::Impl {
    MediaOptions options;
};

MediaService::MediaService(MediaOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

MediaService::~MediaService() { Stop(); }

bool MediaService::Start(std::string* error) {
    if (error) *error = "the RTSP engine is not in this build yet";
    return false;
}

void MediaService::Stop() {}

void MediaService::AddChannel(const std::string&, int, ChannelFeed) {}

void MediaService::RemoveRecorder(const std::string&) {}

std::optional<ChannelStats> MediaService::Stats(const std::string&, int) const { return std::nullopt; }

std::unique_ptr<Fmp4Subscription> MediaService::SubscribeFmp4(const std::string&, int) { return nullptr; }

}  // namespace zugw::media
