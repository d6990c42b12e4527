// The MQTT side (libmosquitto): events published under PREFIX/<recorder>/,
// a retained availability per recorder and for the gateway itself (its last
// will), Home Assistant discovery, and commands in on PREFIX/<recorder>/command
// answered on PREFIX/<recorder>/result.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "config/gateway_config.h"
#include "events/event.h"
#include "metrics/metrics.h"

struct mosquitto;
struct mosquitto_message;

namespace zugw {

struct MqttReply {
    nlohmann::json result;           // published on PREFIX/<recorder>/result
    std::string imageTopic;          // a snapshot's JPEG goes here, when set
    std::string image;
};
using MqttCommandFn = std::function<MqttReply(const std::string& recorder, const nlohmann::json& command)>;

struct MqttRecorder {
    std::string name;
    std::vector<int> channels;
    bool online = false;
};

class MqttBridge {
public:
    MqttBridge(const GatewayConfig& config, std::string clientId, Metrics* metrics,
               std::function<void(const std::string&)> log, MqttCommandFn commands);
    ~MqttBridge();  // Stop()
    bool Start(std::string* error);
    void Stop();  // the gateway marked offline, disconnected, threads joined

    void Publish(const Event& event);
    // The recorders served now: discovery and availability for each; the
    // discovery of those gone is withdrawn.
    void SetRecorders(const std::vector<MqttRecorder>& recorders);
    void SetOnline(const std::string& recorder, bool online);

    std::string GatewayAvailabilityTopic() const;

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    void Send(const std::string& topic, const std::string& payload, bool retain, int qos = 1);
    void Announce(const MqttRecorder& r);
    void Withdraw(const MqttRecorder& r);
    void RunCommands();

    const std::string prefix_, discoveryPrefix_, clientId_;
    const bool discovery_, commandsEnabled_;
    const std::string host_, user_, password_;
    const int port_;
    Metrics* metrics_;
    std::function<void(const std::string&)> log_;
    MqttCommandFn commands_;
    mosquitto* mosq_ = nullptr;

    std::mutex lock_;
    std::map<std::string, MqttRecorder> recorders_;
    bool connected_ = false;

    std::mutex commandLock_;
    std::condition_variable commandWake_;
    std::deque<std::pair<std::string, std::string>> commandQueue_;  // recorder, payload
    bool stop_ = false;
    std::thread commandThread_;
};

}  // namespace zugw
