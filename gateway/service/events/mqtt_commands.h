// What the MQTT commands do: PTZ, a snapshot published as JPEG, holding a
// channel's stream running (as a viewer would) and releasing it, reboot.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "events/mqtt_bridge.h"
#include "media_service.h"
#include "recorders/recorder_registry.h"

namespace zugw {

class MqttCommands {
public:
    MqttCommands(RecorderRegistry& recorders, media::MediaService* media, std::string prefix);
    ~MqttCommands();  // Stop()
    MqttReply Run(const std::string& recorder, const nlohmann::json& command);
    void Release(const std::string& recorder);  // its held streams end
    void Stop();

private:
    struct Hold {
        std::unique_ptr<media::Fmp4Subscription> subscription;
        std::atomic<bool> stop{false};
        std::thread drain;
    };
    static void End(std::unique_ptr<Hold> hold);

    RecorderRegistry& recorders_;
    media::MediaService* media_;
    std::string prefix_;
    std::mutex lock_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Hold>> holds_;
};

}  // namespace zugw
