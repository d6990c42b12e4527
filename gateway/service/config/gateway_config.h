// The gateway's configuration as the TOML file gives it, checked whole: every
// error carries the line it was found on.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zugw {

struct RecorderConfig {
    std::string name;          // [A-Za-z0-9_-], used in URLs, RTSP paths and topics
    std::string host;
    int port = 5000;
    std::string user;
    std::string password;      // read from password_env or password_file, never from the file itself
    std::vector<int> channels;
    std::int32_t streamWord1 = 0, streamWord2 = 0;
    std::optional<int> shard;  // an explicit shard, instead of the name's hash

    bool operator==(const RecorderConfig& o) const;
    bool operator!=(const RecorderConfig& o) const { return !(*this == o); }
};

struct WebhookConfig {
    std::string url;
    std::string token;         // from token_env: sent as a bearer token
    int retries = 5;
    size_t queue = 1000;
};

struct GatewayConfig {
    bool rtspEnabled = true;
    std::string rtspListen = "127.0.0.1:8554";
    std::string rtspUser, rtspPassword;
    int lingerMs = 5000;                   // a channel's stream outlives its last viewer this long
    std::uint64_t viewerQueueBytes = 4u << 20;  // each viewer's queue before it skips to a key frame

    std::string httpListen = "127.0.0.1:8080";
    std::string token;         // from token_env; empty: every write is refused
    bool readToken = false;
    std::string tlsCert, tlsKey;
    std::string webRoot;       // empty: the installed console, when there is one
    int httpThreads = 128;
    size_t maxBody = 1u << 20;
    std::uint64_t maxRecordingBytes = 2ull << 30;

    bool mqttEnabled = false;
    std::string mqttHost = "127.0.0.1";
    int mqttPort = 1883;
    std::string mqttUser, mqttPassword;
    std::string mqttPrefix = "zudvr";
    std::string mqttClientId;
    bool mqttDiscovery = true;
    std::string discoveryPrefix = "homeassistant";
    bool mqttCommands = false;

    bool alarms = true;
    int healthSeconds = 10;
    std::vector<WebhookConfig> webhooks;
    std::vector<RecorderConfig> recorders;
};

struct ConfigError {
    int line = 0;              // 0: not tied to a line
    std::string message;
};

// Reads and checks FILE; false with every error found (by line) otherwise.
bool LoadConfig(const std::string& path, GatewayConfig* out, std::vector<ConfigError>* errors);

// "host:port" into its parts; false when either is missing or out of range.
bool SplitHostPort(const std::string& text, std::string* host, int* port);

bool ValidRecorderName(const std::string& name);

}  // namespace zugw
