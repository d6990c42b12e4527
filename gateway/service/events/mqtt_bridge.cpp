/*
 * Links the gateway to an MQTT broker through libmosquitto's network thread and a second thread
 * for commands. Start sets the will and the callbacks before it connects; OnConnect then announces
 * the recorders in the map, and later changes go out as they come. OnMessage checks a command and
 * queues it, and RunCommands calls the handler and publishes its reply. One mutex guards the
 * recorder map and the connected flag, the other the command queue and the stop flag. Stop joins
 * the command thread before it destroys the client, because that thread publishes through it.
 */
#include "events/mqtt_bridge.h"

#include <mosquitto.h>

namespace zugw {

namespace {

using nlohmann::json;
constexpr size_t kCommandQueue = 64;
constexpr int kMaxCommandBytes = 4096;

// An alarm goes to the alarm topic whatever its channel. For other events the channel decides:
// with prefix "zudvr" and recorder "a", channel 3 gives zudvr/a/3/stream and channel -1 gives
// zudvr/a/status.
std::string TopicFor(const std::string& prefix, const Event& e) {
    const std::string base = prefix + "/" + (e.recorder.empty() ? std::string("_lan") : e.recorder);
    if (e.type == "alarm") return base + "/alarm";
    if (e.channel >= 0) return base + "/" + std::to_string(e.channel) + "/stream";
    return base + "/status";
}

}  // namespace

MqttBridge::MqttBridge(const GatewayConfig& c, std::string clientId, Metrics* metrics,
                       std::function<void(const std::string&)> log, MqttCommandFn commands)
    : prefix_(c.mqttPrefix), discoveryPrefix_(c.discoveryPrefix), clientId_(std::move(clientId)),
      discovery_(c.mqttDiscovery), commandsEnabled_(c.mqttCommands), host_(c.mqttHost), user_(c.mqttUser),
      password_(c.mqttPassword), port_(c.mqttPort), metrics_(metrics), log_(std::move(log)),
      commands_(std::move(commands)) {}

MqttBridge::~MqttBridge() { Stop(); }

std::string MqttBridge::GatewayAvailabilityTopic() const { return prefix_ + "/_gateway/" + clientId_ + "/availability"; }

bool MqttBridge::Start(std::string* error) {
    mosquitto_lib_init();
    // A clean session: the broker forgets the subscription on a disconnect, so OnConnect has to
    // subscribe each time. The last argument comes back as the callbacks' void pointer.
    mosq_ = mosquitto_new(clientId_.c_str(), true, this);
    if (!mosq_) {
        *error = "cannot make an MQTT client";
        return false;
    }
    const std::string will = GatewayAvailabilityTopic();
    // The will is part of the connect message, so it has to be set before connecting. It is
    // retained, so a later subscriber sees it too; 7 is the length of "offline".
    mosquitto_will_set(mosq_, will.c_str(), 7, "offline", 1, true);
    if (!user_.empty()) mosquitto_username_pw_set(mosq_, user_.c_str(), password_.empty() ? nullptr : password_.c_str());
    mosquitto_connect_callback_set(mosq_, &MqttBridge::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttBridge::OnDisconnect);
    mosquitto_message_callback_set(mosq_, &MqttBridge::OnMessage);
    // The wait between reconnects grows exponentially from 1 to 30 seconds.
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    // An unreachable broker is no reason not to serve: the loop keeps trying.
    const int rc = mosquitto_connect_async(mosq_, host_.c_str(), port_, 30);
    // MOSQ_ERR_ERRNO stands for a failed system call, such as a refused connection, and is let
    // through; other errors end the start.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO) {
        *error = std::string("MQTT: ") + mosquitto_strerror(rc);
        return false;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        *error = "cannot start the MQTT loop";
        return false;
    }
    if (rc == MOSQ_ERR_ERRNO) log_("mqtt: broker " + host_ + ":" + std::to_string(port_) + " not reachable yet");
    // The network loop may have queued commands by now; the thread checks the queue before it
    // waits, so they are not missed.
    commandThread_ = std::thread([this] { RunCommands(); });
    return true;
}

void MqttBridge::Stop() {
    {
        std::lock_guard<std::mutex> l(commandLock_);
        // A second call, such as the destructor's after an explicit Stop, ends here. The flag is
        // set under the lock so that the command thread cannot miss the wake between its check and
        // its wait.
        if (stop_) return;
        stop_ = true;
    }
    commandWake_.notify_all();
    // A command that is running is finished first; those still queued are dropped, since
    // RunCommands looks at the stop flag before the queue.
    if (commandThread_.joinable()) commandThread_.join();
    if (!mosq_) return;
    // Copied, so that the lock is not held while the loop is stopped: OnDisconnect takes it on the
    // thread that is being joined.
    bool connected;
    {
        std::lock_guard<std::mutex> l(lock_);
        connected = connected_;
    }
    if (connected) {
        // The clean way out: our own offline, since a will goes only on a loss.
        int mid = 0;
        const std::string topic = GatewayAvailabilityTopic();
        mosquitto_publish(mosq_, &mid, topic.c_str(), 7, "offline", 1, true);
        mosquitto_disconnect(mosq_);
    }
    // Without a connection no disconnect was asked for, and the loop would go on retrying, so it
    // is forced to end.
    mosquitto_loop_stop(mosq_, !connected);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    mosquitto_lib_cleanup();
}

// Does nothing while there is no client. The payload goes out by its size, so it may contain zero
// bytes, as a JPEG does.
void MqttBridge::Send(const std::string& topic, const std::string& payload, bool retain, int qos) {
    if (!mosq_) return;
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain);
}

void MqttBridge::Publish(const Event& e) {
    // Not retained: a subscriber that comes later must not take an old alarm for a new one.
    Send(TopicFor(prefix_, e), e.ToJson().dump(), false);
    if (metrics_) metrics_->Add("zudvr_gateway_events_total", {{"type", e.type}});
}

// Publishes the availability and, with discovery on, one configuration per entity: the connection,
// the alarm and a camera for each channel. All are retained, so that Home Assistant finds them
// again after its own restart.
void MqttBridge::Announce(const MqttRecorder& r) {
    const std::string base = prefix_ + "/" + r.name;
    Send(base + "/availability", r.online ? "online" : "offline", true);
    if (!discovery_) return;
    const json device = {{"identifiers", json::array({"zudvr_" + r.name})}, {"name", r.name},
                         {"manufacturer", "zudvr-gateway"}, {"model", "recorder"}};
    const json availability = json::array({{{"topic", GatewayAvailabilityTopic()}}, {{"topic", base + "/availability"}}});
    const std::string id = "zudvr_" + r.name;
    // This sensor has no availability list: the recorder's availability is its state, so a lost
    // recorder shows as disconnected and not as unavailable.
    json connectivity = {{"name", "Connection"}, {"unique_id", id + "_connectivity"},
                         {"state_topic", base + "/availability"}, {"payload_on", "online"}, {"payload_off", "offline"},
                         {"device_class", "connectivity"}, {"device", device}};
    Send(discoveryPrefix_ + "/binary_sensor/" + id + "/connectivity/config", connectivity.dump(), true);
    // The template makes ON of whatever JSON an alarm carries. No message tells that an alarm is
    // over, so off_delay turns the sensor off after 30 seconds. Mode "all" needs both the gateway
    // and the recorder online.
    json alarm = {{"name", "Alarm"}, {"unique_id", id + "_alarm"}, {"state_topic", base + "/alarm"},
                  {"value_template", "ON"}, {"off_delay", 30}, {"device_class", "safety"},
                  {"availability", availability}, {"availability_mode", "all"}, {"device", device}};
    Send(discoveryPrefix_ + "/binary_sensor/" + id + "/alarm/config", alarm.dump(), true);
    for (int ch : r.channels) {
        json camera = {{"name", "Channel " + std::to_string(ch)}, {"unique_id", id + "_ch" + std::to_string(ch)},
                       {"topic", base + "/" + std::to_string(ch) + "/snapshot"}, {"availability", availability},
                       {"availability_mode", "all"}, {"device", device}};
        Send(discoveryPrefix_ + "/camera/" + id + "/ch" + std::to_string(ch) + "/config", camera.dump(), true);
    }
}

// The topics must be the ones Announce builds, and r must hold the channels as they were
// announced, or their cameras stay.
void MqttBridge::Withdraw(const MqttRecorder& r) {
    Send(prefix_ + "/" + r.name + "/availability", "offline", true);
    if (!discovery_) return;
    const std::string id = "zudvr_" + r.name;
    // An empty retained configuration removes the entity.
    Send(discoveryPrefix_ + "/binary_sensor/" + id + "/connectivity/config", "", true);
    Send(discoveryPrefix_ + "/binary_sensor/" + id + "/alarm/config", "", true);
    for (int ch : r.channels) Send(discoveryPrefix_ + "/camera/" + id + "/ch" + std::to_string(ch) + "/config", "", true);
}

void MqttBridge::SetRecorders(const std::vector<MqttRecorder>& recorders) {
    std::vector<MqttRecorder> gone, announce;
    {
        std::lock_guard<std::mutex> l(lock_);
        std::map<std::string, MqttRecorder> next;
        for (const MqttRecorder& r : recorders) {
            auto old = recorders_.find(r.name);
            MqttRecorder kept = r;
            // A known recorder keeps the state that SetOnline last gave it; the caller's flag
            // counts only for a new one.
            if (old != recorders_.end()) kept.online = old->second.online;
            if (old == recorders_.end() || old->second.channels != r.channels) announce.push_back(kept);
            next[r.name] = kept;
        }
        for (const auto& [name, r] : recorders_)
            if (!next.count(name)) gone.push_back(r);
        recorders_ = std::move(next);
        if (!connected_) return;  // the connect announces them all
    }
    for (const auto& r : gone) Withdraw(r);
    for (const auto& r : announce) Announce(r);
}

// The state is stored even without a connection, so the next connect announces it. A recorder not
// in the map is ignored and gets no retained topic.
void MqttBridge::SetOnline(const std::string& recorder, bool online) {
    {
        std::lock_guard<std::mutex> l(lock_);
        auto it = recorders_.find(recorder);
        if (it == recorders_.end()) return;
        it->second.online = online;
    }
    Send(prefix_ + "/" + recorder + "/availability", online ? "online" : "offline", true);
}

void MqttBridge::OnConnect(mosquitto*, void* p, int rc) {
    auto* self = static_cast<MqttBridge*>(p);
    if (rc != 0) {
        self->log_("mqtt: the broker refused the connection (" + std::string(mosquitto_connack_string(rc)) + ")");
        return;
    }
    std::vector<MqttRecorder> all;
    {
        // The flag and the copy belong under one lock: a SetRecorders before it leaves the
        // announcing to this connect, and one after it sees the flag and publishes its changes
        // itself.
        std::lock_guard<std::mutex> l(self->lock_);
        self->connected_ = true;
        for (const auto& [name, r] : self->recorders_) all.push_back(r);
    }
    self->log_("mqtt: connected to " + self->host_ + ":" + std::to_string(self->port_));
    if (self->metrics_) self->metrics_->Set("zudvr_gateway_mqtt_connected", {}, 1);
    // Replaces the retained "offline" that the will or an earlier Stop left.
    self->Send(self->GatewayAvailabilityTopic(), "online", true);
    for (const auto& r : all) self->Announce(r);
    if (self->commandsEnabled_) {
        // The plus sign matches exactly one topic level, the recorder's name.
        const std::string sub = self->prefix_ + "/+/command";
        mosquitto_subscribe(self->mosq_, nullptr, sub.c_str(), 1);
    }
}

void MqttBridge::OnDisconnect(mosquitto*, void* p, int rc) {
    auto* self = static_cast<MqttBridge*>(p);
    {
        std::lock_guard<std::mutex> l(self->lock_);
        self->connected_ = false;
    }
    if (self->metrics_) self->metrics_->Set("zudvr_gateway_mqtt_connected", {}, 0);
    bool stopping;
    {
        std::lock_guard<std::mutex> l(self->commandLock_);
        stopping = self->stop_;
    }
    // A code of 0 means that the disconnect was asked for.
    if (rc != 0 && !stopping) self->log_("mqtt: connection lost; reconnecting");
}

void MqttBridge::OnMessage(mosquitto*, void* p, const mosquitto_message* m) {
    auto* self = static_cast<MqttBridge*>(p);
    const std::string topic = m->topic ? m->topic : "";
    const std::string head = self->prefix_ + "/", tail = "/command";
    // The size check leaves at least one character for the name. With prefix "zudvr" the head has
    // 6 characters and the tail 8, so "zudvr/a/command", 15 long, gives "a".
    if (topic.size() <= head.size() + tail.size() || topic.compare(0, head.size(), head) != 0 ||
        topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0)
        return;
    const std::string recorder = topic.substr(head.size(), topic.size() - head.size() - tail.size());
    if (recorder.find('/') != std::string::npos) return;
    if (m->payloadlen < 0 || m->payloadlen > kMaxCommandBytes) {
        self->Send(self->prefix_ + "/" + recorder + "/result",
                   json{{"ok", false}, {"error", "the command is larger than 4096 bytes"}}.dump(), false);
        return;
    }
    std::string payload(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen));
    {
        // Commands run on a thread of their own, so that the network loop
        // never waits for a recorder.
        std::lock_guard<std::mutex> l(self->commandLock_);
        // A full queue refuses the newest command with an answer and keeps the older ones. The
        // command being run is already off the queue and does not count.
        if (self->commandQueue_.size() >= kCommandQueue) {
            self->Send(self->prefix_ + "/" + recorder + "/result",
                       json{{"ok", false}, {"error", "busy: too many commands waiting"}}.dump(), false);
            return;
        }
        self->commandQueue_.emplace_back(recorder, std::move(payload));
    }
    self->commandWake_.notify_all();
}

void MqttBridge::RunCommands() {
    for (;;) {
        std::pair<std::string, std::string> next;
        {
            std::unique_lock<std::mutex> l(commandLock_);
            commandWake_.wait(l, [this] { return stop_ || !commandQueue_.empty(); });
            if (stop_) return;
            next = std::move(commandQueue_.front());
            commandQueue_.pop_front();
        }
        // With exceptions off, broken JSON comes back as a discarded value; an exception here
        // would leave the thread and end the process.
        json command = json::parse(next.second, nullptr, false);
        MqttReply reply;
        if (command.is_discarded() || !command.is_object()) {
            reply.result = {{"ok", false}, {"error", "the command must be a JSON object"}};
        } else {
            reply = commands_(next.first, command);
            // The sender's id goes back unchanged, whatever its JSON type, so that it can match
            // answers to commands.
            if (command.contains("id")) reply.result["id"] = command["id"];
        }
        // The picture goes first, so that it is already sent when the result naming its topic
        // follows.
        if (!reply.imageTopic.empty()) Send(reply.imageTopic, reply.image, false);
        Send(prefix_ + "/" + next.first + "/result", reply.result.dump(), false);
        if (metrics_)
            metrics_->Add("zudvr_gateway_mqtt_commands_total",
                          {{"action", reply.result.value("action", "")}, {"ok", reply.result.value("ok", false) ? "true" : "false"}});
    }
}

}  // namespace zugw
