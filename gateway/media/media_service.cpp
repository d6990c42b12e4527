/*
 * Keeps one hub per recorder and channel and hands it to both the RTSP server and the fragmented
 * MP4 streams. Channels may be added before or after Start; RTSP serves them once it has started.
 * One mutex guards the map and the started flag, and hubs are taken out of the map under it but
 * closed after it is released. Stop empties the map, so channels must be added again after it.
 */
#include "media_service.h"

#include <map>
#include <mutex>
#include <utility>

#include "channel_hub.h"
#include "fmp4_stream.h"
#include "gst_util.h"
#include "rtsp_server.h"

namespace zugw::media {

struct MediaService::Impl {
    MediaOptions options;
    RtspServer rtsp;
    mutable std::mutex mutex;
    bool started = false;
    std::map<std::pair<std::string, int>, std::shared_ptr<ChannelHub>> hubs;

    void Log(const std::string& line) const {
        if (options.log) options.log(line);
    }
    // The returned pointer shares ownership, so the hub outlives a removal that happens while the
    // caller still uses it.
    std::shared_ptr<ChannelHub> Find(const std::string& recorder, int channel) const {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = hubs.find({recorder, channel});
        return it == hubs.end() ? nullptr : it->second;
    }
};

namespace {

// Mounting and unmounting both build the path here and so agree: recorder nvr1 with channel 2
// gives /nvr1/2.
std::string MountPath(const std::string& recorder, int channel) {
    return "/" + recorder + "/" + std::to_string(channel);
}

}  // namespace

MediaService::MediaService(MediaOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

MediaService::~MediaService() { Stop(); }

bool MediaService::Start(std::string* error) {
    EnsureGst();
    RtspServer::Options rtsp;
    rtsp.listen = impl_->options.rtspListen;
    rtsp.user = impl_->options.rtspUser;
    rtsp.password = impl_->options.rtspPassword;
    rtsp.viewerQueueBytes = impl_->options.viewerQueueBytes;
    rtsp.log = impl_->options.log;
    if (!impl_->rtsp.Start(std::move(rtsp), error)) return false;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->started = true;
    // Channels added before Start are mounted now.
    for (auto& [key, hub] : impl_->hubs) impl_->rtsp.Mount(MountPath(key.first, key.second), hub);
    return true;
}

void MediaService::Stop() {
    std::map<std::pair<std::string, int>, std::shared_ptr<ChannelHub>> hubs;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->started = false;
        // Once swapped out, the hubs can no longer be found; a second Stop, as from the
        // destructor, has none to close.
        hubs.swap(impl_->hubs);
    }
    impl_->rtsp.Stop();
    // Closed outside the lock: the mutex is not recursive, so a callback that asked for Stats
    // would otherwise block on itself.
    for (auto& entry : hubs) entry.second->Close();
}

void MediaService::AddChannel(const std::string& recorder, int channel, ChannelFeed feed) {
    HubOptions options;
    options.lingerMs = impl_->options.lingerMs;
    options.log = impl_->options.log;
    options.onEvent = impl_->options.onEvent;
    auto hub = std::make_shared<ChannelHub>(recorder, channel, std::move(feed), std::move(options),
                                            impl_->options.viewerQueueBytes);
    std::shared_ptr<ChannelHub> replaced;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        auto& slot = impl_->hubs[{recorder, channel}];
        // A new key gives an empty slot, so replaced stays null unless the channel was there
        // already.
        replaced = std::move(slot);
        slot = hub;
    }
    const std::string path = MountPath(recorder, channel);
    if (replaced) {
        // Both hubs use this path, so the old one goes before the new one is mounted; the other
        // way round, Unmount would hit the new one.
        impl_->rtsp.Unmount(path);
        replaced->Close();
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->started) impl_->rtsp.Mount(path, hub);
}

void MediaService::RemoveRecorder(const std::string& recorder) {
    std::vector<std::shared_ptr<ChannelHub>> removed;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (auto it = impl_->hubs.begin(); it != impl_->hubs.end();) {
            if (it->first.first == recorder) {
                removed.push_back(it->second);
                // erase returns the next entry, so the iterator is advanced by hand only in the
                // other branch.
                it = impl_->hubs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& hub : removed) {
        impl_->rtsp.Unmount(MountPath(hub->Recorder(), hub->Channel()));
        hub->Close();
    }
}

std::optional<ChannelStats> MediaService::Stats(const std::string& recorder, int channel) const {
    auto hub = impl_->Find(recorder, channel);
    if (!hub) return std::nullopt;
    return hub->Stats();
}

std::unique_ptr<Fmp4Subscription> MediaService::SubscribeFmp4(const std::string& recorder, int channel) {
    auto hub = impl_->Find(recorder, channel);
    if (!hub) return nullptr;
    return std::make_unique<Fmp4Stream>(hub, impl_->options.viewerQueueBytes, impl_->options.log);
}

}  // namespace zugw::media
