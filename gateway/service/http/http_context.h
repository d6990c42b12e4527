// What the HTTP handlers reach: the recorders, the media engine, the event
// stream, the metrics, the limits, and a private work folder.
#pragma once
#include <atomic>
#include <string>

#include "config/gateway_config.h"
#include "events/sse_hub.h"
#include "media_service.h"
#include "metrics/metrics.h"
#include "recorders/recorder_registry.h"

namespace zugw {

struct HttpContext {
    RecorderRegistry* recorders = nullptr;
    media::MediaService* media = nullptr;  // null: no live streams
    SseHub* events = nullptr;
    Metrics* metrics = nullptr;
    GatewayConfig config;                  // the HTTP part does not change on a reload
    std::string rtspUrlBase;               // rtsp://host:port
    std::string workDir;                   // mode 0700, the gateway's alone
    std::atomic<bool> stopping{false};

    std::string WorkFile(const char* suffix);  // a fresh name in workDir
};

}  // namespace zugw
