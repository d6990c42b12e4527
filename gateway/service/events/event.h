// One thing that happened: an alarm, a stream lost or restored, a recorder
// unreachable or back.  Every sink (MQTT, webhooks, the event stream) gets
// the same JSON.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace zugw {

struct Event {
    std::string type;      // "alarm", "recorder_unreachable", "recorder_back", "stream_lost", ...
    std::string recorder;  // empty for an alarm from an unknown sender
    int channel = -1;      // -1: not about one channel
    nlohmann::json fields = nlohmann::json::object();
    std::string time;      // UTC, ISO 8601

    nlohmann::json ToJson() const;
};

std::string UtcNow();

}  // namespace zugw
