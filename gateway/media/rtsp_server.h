// GStreamer's RTSP server on its own loop thread, one mount per channel hub;
// each RTSP viewer gets a small pipeline of its own (source, payloader) fed by the hub.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "channel_hub.h"

typedef struct _GstRTSPServer GstRTSPServer;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace zugw::media {

class RtspServer {
public:
    struct Options {
        std::string listen;  // host:port
        std::string user, password;
        size_t viewerQueueBytes = 4u << 20;
        std::chrono::milliseconds capsWait{10000};  // a new viewer waits this long for the recorder's video
        std::function<void(const std::string&)> log;
    };

    RtspServer() = default;
    ~RtspServer();  // Stop()
    RtspServer(const RtspServer&) = delete;
    RtspServer& operator=(const RtspServer&) = delete;

    bool Start(Options options, std::string* error);
    void Stop();  // clients closed, loop thread joined
    void Mount(const std::string& path, const std::shared_ptr<ChannelHub>& hub);
    void Unmount(const std::string& path);  // and closes the clients watching it

private:
    void CloseClients(const std::string* path);

    Options options_;
    GstRTSPServer* server_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
};

// "host:port" (host may be bracketed IPv6); false when malformed.
bool SplitListen(const std::string& listen, std::string* host, std::string* port);

}  // namespace zugw::media
