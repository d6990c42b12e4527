/*
 * Builds the gateway from its configuration and runs it until Stop, with Reload changing the
 * served recorders in between. Events from the recorders, the media engine and the alarm listener
 * meet on one bus, whose subscribers write the log and feed the event stream, MQTT and the
 * webhooks. Start sets up these sinks first, then applies the recorders, and opens RTSP and HTTP
 * last. The callbacks it hands out point into Parts, so Parts must outlive whatever calls them.
 */
#include "main/gateway.h"

#include <filesystem>
#include <map>
#include <unistd.h>
#include <vector>

#include "events/alarm_listener.h"
#include "events/event_bus.h"
#include "events/mqtt_bridge.h"
#include "events/mqtt_commands.h"
#include "events/sse_hub.h"
#include "events/webhooks.h"
#include "http/http_context.h"
#include "http/http_server.h"
#include "log/log.h"
#include "media_service.h"
#include "metrics/metrics.h"
#include "recorders/live_channels.h"
#include "recorders/recorder_registry.h"

namespace zugw {

namespace {

// Start and Reload both filter through this; a full list given to Apply would make this shard take
// on the other shards' recorders.
std::vector<RecorderConfig> Served(const GatewayConfig& c, const Shard& shard) {
    std::vector<RecorderConfig> served;
    for (const RecorderConfig& r : c.recorders)
        if (ServedBy(r, shard)) served.push_back(r);
    return served;
}

// Tries RUNTIME_DIRECTORY, then TMPDIR, then /tmp, an empty variable counting as unset. mkdtemp
// replaces the X's in path itself and makes the folder for this user alone. An empty result means
// failure.
std::string MakeWorkDir() {
    const char* base = std::getenv("RUNTIME_DIRECTORY");  // systemd's, when it gives one
    if (!base || !*base) base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    std::string path = std::string(base) + "/zudvr-gateway.XXXXXX";
    if (!::mkdtemp(path.data())) return std::string();
    return path;
}

// Gives for example "event motion recorder=yard channel=3 state=on"; an empty recorder or a
// negative channel is left out.
std::string EventLine(const Event& e) {
    std::string line = "event " + e.type;
    if (!e.recorder.empty()) line += " recorder=" + e.recorder;
    if (e.channel >= 0) line += " channel=" + std::to_string(e.channel);
    for (auto it = e.fields.begin(); it != e.fields.end(); ++it) {
        if (it.key() == "data") continue;  // raw bytes: in the event itself, not the log
        // Strings are taken as they are, since dump() would put them in quotes; other values go in
        // as JSON.
        line += " " + it.key() + "=" + (it->is_string() ? it->get<std::string>() : it->dump());
    }
    return line;
}

}  // namespace

// The order of the members matters, as they are destroyed from the last to the first: sse points
// to metrics, commands uses recorders and media, and mqtt calls commands, so each comes after what
// it needs.
struct Gateway::Parts {
    GatewayConfig config;
    std::string configPath;
    Shard shard;
    Metrics metrics;
    EventBus bus;
    SseHub sse{&metrics};
    std::unique_ptr<media::MediaService> media;
    std::unique_ptr<RecorderRegistry> recorders;
    std::unique_ptr<MqttCommands> commands;
    std::unique_ptr<MqttBridge> mqtt;
    std::vector<std::unique_ptr<Webhook>> webhooks;
    HttpContext http;
    std::unique_ptr<HttpServer> server;
    // True only while this gateway's own alarm listener runs, so Stop does not stop one that never
    // started.
    bool alarms = false;

    void Added(const std::shared_ptr<Recorder>& r);
    void Removing(const std::shared_ptr<Recorder>& r);
    void Announce(const std::vector<RecorderConfig>& all);
};

void Gateway::Parts::Added(const std::shared_ptr<Recorder>& r) {
    if (!media) return;
    // Weak, so the engine's feeds do not keep a removed recorder alive. Once it is gone, start
    // answers ERR_CONNECT and stop does nothing.
    std::weak_ptr<Recorder> weak = r;
    for (int ch : r->Config().channels) {
        media::ChannelFeed feed;
        feed.start = [weak, ch](std::function<void(const uint8_t*, size_t)> onData, std::function<void()> onLost) -> int32_t {
            auto rec = weak.lock();
            return rec ? rec->Live().Start(ch, std::move(onData), std::move(onLost)) : ERR_CONNECT;
        };
        feed.stop = [weak, ch] {
            if (auto rec = weak.lock()) rec->Live().Stop(ch);
        };
        media->AddChannel(r->Name(), ch, std::move(feed));
    }
}

void Gateway::Parts::Removing(const std::shared_ptr<Recorder>& r) {
    // The commands let go of the recorder while its channels are still in the media engine. Either
    // part is null when its option is off.
    if (commands) commands->Release(r->Name());
    if (media) media->RemoveRecorder(r->Name());
}

// What the event sinks need to know of the recorders: the alarms' senders
// among all of the file (one alarm listener may serve every shard), the
// served ones for MQTT.
void Gateway::Parts::Announce(const std::vector<RecorderConfig>& all) {
    std::map<std::string, std::string> byAddress;
    for (const RecorderConfig& c : all) {
        char address[65] = {};
        // A host that does not resolve is left out, so no address leads to its name. When two
        // recorders share an address, the later one in the file keeps it.
        if (ZU_DVR_NET_GetHostByName(c.host.c_str(), address) == 0) byAddress[address] = c.name;
    }
    std::vector<MqttRecorder> list;
    // Reads the registry, so Apply has to run before Announce. Later changes of the online state
    // reach MQTT through the online hook.
    for (const auto& r : recorders->All())
        list.push_back({r->Name(), r->Config().channels, r->Status().state == "online"});
    AlarmListener::SetRecorders(std::move(byAddress));
    if (mqtt) mqtt->SetRecorders(list);
}

Gateway::Gateway(GatewayConfig config, std::string configPath, Shard shard) : parts_(std::make_unique<Parts>()) {
    parts_->config = std::move(config);
    parts_->configPath = std::move(configPath);
    parts_->shard = shard;
}

Gateway::~Gateway() { Stop(); }

// On false the parts already started keep running until Stop or the destructor ends them, which is
// why Stop tests each part before using it.
bool Gateway::Start(std::string* error) {
    Parts& p = *parts_;
    const GatewayConfig& c = p.config;
    p.http.workDir = MakeWorkDir();
    if (p.http.workDir.empty()) {
        *error = "cannot make a work folder";
        return false;
    }
    // rfind from position 0 matches only at the start, so this asks whether the type begins with
    // "stream_".
    p.bus.Subscribe([](const Event& e) {
        if (e.type.rfind("stream_", 0) != 0 && e.type != "format_unknown") LogLine(EventLine(e));  // the media engine logs its own
    });
    p.bus.Subscribe([&p](const Event& e) { p.sse.Publish(e); });

    if (c.rtspEnabled) {
        media::MediaOptions mo;
        mo.rtspListen = c.rtspListen;
        mo.rtspUser = c.rtspUser;
        mo.rtspPassword = c.rtspPassword;
        mo.lingerMs = c.lingerMs;
        mo.viewerQueueBytes = static_cast<size_t>(c.viewerQueueBytes);
        mo.log = [](const std::string& line) { LogLine(line); };
        mo.onEvent = [&p](const std::string& recorder, int channel, const std::string& event) {
            Event e;
            e.type = event;
            e.recorder = recorder;
            e.channel = channel;
            p.bus.Publish(std::move(e));
        };
        p.media = std::make_unique<media::MediaService>(std::move(mo));
    }

    RecorderHooks hooks;
    hooks.log = [](const std::string& line) { LogLine(line); };
    hooks.event = [&p](Event e) { p.bus.Publish(std::move(e)); };
    // mqtt is looked up at each call, because the hooks are made before the bridge and it stays
    // null when MQTT is off.
    hooks.online = [&p](const std::string& name, bool online) {
        if (p.mqtt) p.mqtt->SetOnline(name, online);
    };
    hooks.metrics = &p.metrics;
    hooks.healthSeconds = c.healthSeconds;
    p.recorders = std::make_unique<RecorderRegistry>(
        hooks, [&p](const std::shared_ptr<Recorder>& r) { p.Added(r); },
        [&p](const std::shared_ptr<Recorder>& r) { p.Removing(r); });

    if (c.mqttEnabled) {
        p.commands = std::make_unique<MqttCommands>(*p.recorders, p.media.get(), c.mqttPrefix);
        std::string id = c.mqttClientId;
        // A broker drops the older of two clients with the same id, so shards on one host need
        // different ones: shard 1 of 3 on host "nas" becomes zudvr-gateway-nas-1of3. A configured
        // id is used unchanged.
        if (id.empty()) {
            // Zeroed and filled to one byte less than its size, so the name ends in a zero even
            // when it was cut.
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            id = std::string("zudvr-gateway-") + host;
            if (p.shard.count > 1) id += "-" + std::to_string(p.shard.index) + "of" + std::to_string(p.shard.count);
        }
        MqttCommands* commands = p.commands.get();
        p.mqtt = std::make_unique<MqttBridge>(c, id, &p.metrics, [](const std::string& l) { LogLine(l); },
                                              [commands](const std::string& r, const nlohmann::json& cmd) {
                                                  return commands->Run(r, cmd);
                                              });
        if (!p.mqtt->Start(error)) return false;
        p.bus.Subscribe([&p](const Event& e) { p.mqtt->Publish(e); });
    }
    for (const WebhookConfig& w : c.webhooks) {
        auto hook = std::make_unique<Webhook>(w, &p.metrics, [](const std::string& l) { LogLine(l); });
        if (!hook->Start(error)) return false;
        // The plain pointer stays good after the move below, which passes on ownership but leaves
        // the Webhook where it is.
        Webhook* h = hook.get();
        p.bus.Subscribe([h](const Event& e) { h->Post(e); });
        p.webhooks.push_back(std::move(hook));
    }

    // Only now, with the sinks subscribed, so the recorders' first events reach them. Added gives
    // the media engine its channels during this call.
    const auto change = p.recorders->Apply(Served(c, p.shard));
    LogLine("serving " + std::to_string(change.added.size()) + " of " + std::to_string(c.recorders.size()) +
            " recorders" + (p.shard.count > 1 ? " (shard " + std::to_string(p.shard.index) + "/" +
                                                    std::to_string(p.shard.count) + ")" : std::string()));
    // Before the alarm listener starts, so the first alarm already finds its recorder's name.
    p.Announce(c.recorders);

    if (c.alarms) {
        ZuResult rc;
        // A failure here is only logged, unlike one of MQTT or a webhook: the gateway still serves
        // everything else.
        if (AlarmListener::Start([&p](Event e) { p.bus.Publish(std::move(e)); }, &rc)) {
            p.alarms = true;
        } else {
            LogLine("alarms: cannot listen on the alarm port (" + ResultName(rc) + "); no LAN alarms");
        }
    }

    p.http.recorders = p.recorders.get();
    p.http.media = p.media.get();
    p.http.events = &p.sse;
    p.http.metrics = &p.metrics;
    // A copy, so the HTTP side keeps the settings of the start even after a Reload.
    p.http.config = c;
    p.http.rtspUrlBase = "rtsp://" + c.rtspListen;
    // RTSP first: once the API answers, the stream addresses it gives are served.
    if (p.media) {
        if (!p.media->Start(error)) return false;
        LogLine("rtsp: listening on rtsp://" + c.rtspListen);
    }
    p.server = std::make_unique<HttpServer>(p.http);
    if (!p.server->Start(error)) return false;
    LogLine(std::string("http: listening on ") + (c.tlsCert.empty() ? "http://" : "https://") + c.httpListen);
    return true;
}

void Gateway::Reload() {
    Parts& p = *parts_;
    GatewayConfig next;
    std::vector<ConfigError> errors;
    // Read into a fresh object, so a file with errors leaves the running recorders untouched.
    if (!LoadConfig(p.configPath, &next, &errors)) {
        for (const ConfigError& e : errors)
            LogLine("reload: " + p.configPath + ":" + std::to_string(e.line) + ": " + e.message);
        LogLine("reload: the configuration has errors; nothing changed");
        return;
    }
    // Only the recorders are taken from the new file; p.config stays, and other changed settings
    // wait for a restart.
    const auto change = p.recorders->Apply(Served(next, p.shard));
    // Two names a and b give "a,b", an empty list "-".
    auto names = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& n : v) s += (s.empty() ? "" : ",") + n;
        return s.empty() ? std::string("-") : s;
    };
    LogLine("reload: added " + names(change.added) + ", removed " + names(change.removed) + ", changed " +
            names(change.changed) + ", kept " + std::to_string(change.kept.size()));
    p.Announce(next.recorders);
}

void Gateway::Stop() {
    if (!parts_) return;
    Parts& p = *parts_;
    // Set before anything is stopped: downloads and event streams test it between reads and end
    // themselves, so the server need not wait for them to finish.
    p.http.stopping = true;
    p.sse.Close();
    if (p.media) p.media->Stop();  // viewers told, streams stopped
    if (p.server) p.server->Stop();
    if (p.mqtt) p.mqtt->Stop();  // no command runs after it
    if (p.commands) p.commands->Stop();
    // After mqtt and commands, which work on the registry's recorders.
    if (p.recorders) p.recorders->StopAll();  // devices closed
    if (p.alarms) AlarmListener::Stop();
    p.alarms = false;
    // After the recorders and the alarm listener, whose last events can still be posted.
    for (auto& w : p.webhooks) w->Stop();
    if (!p.http.workDir.empty()) {
        std::error_code ec;
        // The form with an error code does not throw, which matters as the destructor calls Stop.
        // Clearing the path keeps a second Stop from removing again.
        std::filesystem::remove_all(p.http.workDir, ec);
        p.http.workDir.clear();
    }
}

}  // namespace zugw
