/*
 * Reads the gateway's TOML file into a GatewayConfig and gathers the errors with their lines
 * instead of stopping at the first bad value. LoadConfig parses the file, then wraps each table in
 * a TableReader, whose typed readers check a value, store it and remember the key as known. Absent
 * optional keys leave the defaults in place. Checks that span several keys, such as a token for
 * read_token, come after the reads they depend on. ReadRecorder does the same for one recorder and
 * compares its name with those read before it.
 */
#include "config/gateway_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>

namespace zugw {

// A field added to RecorderConfig must be added here too, or two configurations that differ only
// in it compare equal. Channels compare in order: {0, 1} is not {1, 0}.
bool RecorderConfig::operator==(const RecorderConfig& o) const {
    return name == o.name && host == o.host && port == o.port && user == o.user && password == o.password &&
           channels == o.channels && streamWord1 == o.streamWord1 && streamWord2 == o.streamWord2 && shard == o.shard;
}

bool ValidRecorderName(const std::string& name) {
    // A leading letter or digit: names beginning with '_' are the gateway's
    // own topics.
    if (name.empty() || name.size() > 32 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can have for
    // non-ASCII bytes.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

bool SplitHostPort(const std::string& text, std::string* host, int* port) {
    const size_t colon = text.rfind(':');
    // At most five characters may follow the colon, which also keeps p from overflowing: in
    // "host:65535" colon + 6 equals the size and passes, a sixth digit does not. The outputs are
    // written only on success.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || colon + 6 < text.size()) return false;
    int p = 0;
    for (size_t i = colon + 1; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        p = p * 10 + (text[i] - '0');
    }
    if (p < 1 || p > 65535) return false;
    *host = text.substr(0, colon);
    *port = p;
    return true;
}

namespace {

// Reads the values of one table, noting every error with its line; keys the
// gateway does not know are errors too, so that a typo is never ignored.
class TableReader {
public:
    // Keeps references to the table and the error list, so both must outlive the reader. where is
    // put in front of each message.
    TableReader(const toml::table& table, std::string where, std::vector<ConfigError>* errors)
        : table_(table), where_(std::move(where)), errors_(errors) {}

    // Runs when the reader goes out of scope. By then each permitted key must have been asked for
    // through Node or a typed reader; one that is read only under some condition would otherwise
    // be reported as unknown.
    ~TableReader() {
        for (const auto& [key, node] : table_)
            if (!known_.count(std::string(key.str()))) Error(node, "unknown key '" + std::string(key.str()) + "'");
    }

    void Error(const toml::node& node, const std::string& message) {
        errors_->push_back({static_cast<int>(node.source().begin.line), where_ + message});
    }
    void Error(const std::string& message) {
        errors_->push_back({static_cast<int>(table_.source().begin.line), where_ + message});
    }

    // Marks the key as known even when it is absent, and returns null then.
    const toml::node* Node(const char* key) {
        known_.insert(key);
        return table_.get(key);
    }
    int Line(const char* key) {
        const toml::node* n = table_.get(key);
        return static_cast<int>((n ? n->source() : table_.source()).begin.line);
    }

    // True only when *out was set. A missing or mistyped value leaves *out alone, so the caller's
    // default stands.
    bool String(const char* key, std::string* out, bool required = false) {
        const toml::node* n = Node(key);
        if (!n) {
            if (required) Error(std::string("'") + key + "' is required");
            return false;
        }
        if (auto v = n->value<std::string>()) {
            *out = *v;
            return true;
        }
        Error(*n, std::string("'") + key + "' must be a string");
        return false;
    }

    bool Int(const char* key, long long min, long long max, long long* out, bool required = false) {
        const toml::node* n = Node(key);
        if (!n) {
            if (required) Error(std::string("'") + key + "' is required");
            return false;
        }
        // value_exact takes no conversions, so 5.0 or "5" is an error rather than 5.
        auto v = n->value_exact<int64_t>();
        if (!v || *v < min || *v > max) {
            Error(*n, std::string("'") + key + "' must be an integer from " + std::to_string(min) + " to " +
                          std::to_string(max));
            return false;
        }
        *out = *v;
        return true;
    }
    // For fields of other integer types. The inner call passes a long long pointer and so picks
    // the overload above, not this one again. The cast is unchecked: the range given must fit T.
    template <typename T>
    void Int(const char* key, long long min, long long max, T* out) {
        long long v;
        if (Int(key, min, max, &v)) *out = static_cast<T>(v);
    }

    void Bool(const char* key, bool* out) {
        const toml::node* n = Node(key);
        if (!n) return;
        if (auto v = n->value_exact<bool>()) *out = *v;
        else Error(*n, std::string("'") + key + "' must be true or false");
    }

    // A secret named by an environment variable (key_env) or a file (key_file).
    void Secret(const char* stem, std::string* out, bool required) {
        const std::string envKey = std::string(stem) + "_env", fileKey = std::string(stem) + "_file";
        std::string env, file;
        // Both keys are read before anything is judged, so that both count as known. For the stem
        // "password" they are password_env and password_file.
        const bool haveEnv = String(envKey.c_str(), &env), haveFile = String(fileKey.c_str(), &file);
        // Asking for the bare stem marks it as known, so a secret written in the file gets this
        // message and not the one for unknown keys as well.
        if (Node(stem)) Error(*table_.get(stem), std::string("'") + stem + "' may not stand in the file: use '" +
                                                     envKey + "' or '" + fileKey + "'");
        if (haveEnv && haveFile) Error(*table_.get(fileKey), "give '" + envKey + "' or '" + fileKey + "', not both");
        if (haveEnv) {
            // An unset variable is an error only for a required secret; a file that is named must
            // be readable in either case.
            const char* v = std::getenv(env.c_str());
            if (v) *out = v;
            else if (required) Error(*table_.get(envKey), "the environment variable " + env + " is not set");
        } else if (haveFile) {
            std::ifstream in(file);
            // Only the first line counts. getline drops the newline, and the carriage return of a
            // file with Windows line ends is removed below. An empty file fails like an unreadable
            // one.
            if (!in || !std::getline(in, *out)) Error(*table_.get(fileKey), "cannot read " + file);
            if (!out->empty() && out->back() == '\r') out->pop_back();
        } else if (required) {
            Error("'" + envKey + "' or '" + fileKey + "' is required");
        }
    }

    // Null means absent or not a table; the second case has already been noted as an error, so
    // callers just skip the section.
    const toml::table* SubTable(const char* key) {
        const toml::node* n = Node(key);
        if (!n) return nullptr;
        if (const toml::table* t = n->as_table()) return t;
        Error(*n, std::string("'") + key + "' must be a table");
        return nullptr;
    }

private:
    const toml::table& table_;
    std::string where_;
    std::vector<ConfigError>* errors_;
    std::set<std::string> known_;
};

// Host and port are split only to check the form; the text is kept whole. A default is not checked
// when the key is absent.
void ReadListen(TableReader& r, std::string* listen) {
    std::string host;
    int port;
    if (r.String("listen", listen) && !SplitHostPort(*listen, &host, &port))
        r.Error(*r.Node("listen"), "'listen' must be HOST:PORT");
}

void ReadRecorder(const toml::table& t, size_t index, GatewayConfig* c, std::vector<ConfigError>* errors) {
    RecorderConfig rc;
    // Read past the reader, which needs the name for its prefix before it exists. The first
    // recorder appears as "recorder 'lobby': ", or as "recorder #1: " without a usable name.
    std::string name = t["name"].value_or(std::string());  // for the messages
    TableReader r(t, "recorder " + (name.empty() ? "#" + std::to_string(index + 1) : "'" + name + "'") + ": ",
                  errors);
    if (r.String("name", &rc.name, true) && !ValidRecorderName(rc.name))
        r.Error(*r.Node("name"), "'name' must be 1 to 32 letters, digits, '_' or '-', beginning with a letter or digit");
    if (r.String("host", &rc.host, true) && (rc.host.size() < 5 || rc.host.size() > 64))
        r.Error(*r.Node("host"), "'host' must be a dotted address or a host name of 5 to 64 characters");
    r.Int("port", 1, 65535, &rc.port);
    if (r.String("user", &rc.user) && rc.user.size() > 32) r.Error(*r.Node("user"), "'user' is longer than 32");
    r.Secret("password", &rc.password, true);
    // Reported at the table's line, since the password itself comes from outside the file.
    if (rc.password.size() > 32) r.Error("the password is longer than 32 characters");
    if (const toml::node* n = r.Node("channels")) {
        const toml::array* a = n->as_array();
        if (!a || a->empty()) r.Error(*n, "'channels' must be a list of channel numbers");
        else
            for (const toml::node& e : *a) {
                auto v = e.value_exact<int64_t>();
                // Bad entries are noted at their own line and left out, the rest are kept in
                // order: [0, 1, 1, 17] gives two errors and the channels 0 and 1. An empty list is
                // an error, a missing key means channel 0.
                if (!v || *v < 0 || *v >= 17) r.Error(e, "a channel is a number from 0 to 16");
                else if (std::find(rc.channels.begin(), rc.channels.end(), *v) != rc.channels.end())
                    r.Error(e, "channel " + std::to_string(*v) + " is listed twice");
                else rc.channels.push_back(static_cast<int>(*v));
            }
    } else {
        rc.channels = {0};
    }
    r.Int("stream_word1", INT32_MIN, INT32_MAX, &rc.streamWord1);
    r.Int("stream_word2", INT32_MIN, INT32_MAX, &rc.streamWord2);
    long long shard;
    if (r.Int("shard", 0, 1023, &shard)) rc.shard = static_cast<int>(shard);
    // The later recorder of a pair gets the error. Recorders with errors are stored too, so that
    // names after them are still compared with theirs.
    for (const RecorderConfig& other : c->recorders)
        if (!rc.name.empty() && other.name == rc.name) r.Error(*r.Node("name"), "the name is used twice");
    c->recorders.push_back(std::move(rc));
}

}  // namespace

bool LoadConfig(const std::string& path, GatewayConfig* c, std::vector<ConfigError>* errors) {
    errors->clear();
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        errors->push_back({static_cast<int>(e.source().begin.line), std::string(e.description())});
        return false;
    } catch (const std::exception& e) {
        errors->push_back({0, e.what()});
        return false;
    }
    *c = GatewayConfig();
    // From here on *c starts from the defaults and is filled section by section, even when some
    // values turn out wrong.
    TableReader top(root, "", errors);
    if (const toml::table* t = top.SubTable("rtsp")) {
        TableReader r(*t, "[rtsp] ", errors);
        r.Bool("enabled", &c->rtspEnabled);
        ReadListen(r, &c->rtspListen);
        r.String("user", &c->rtspUser);
        // A password is required once a user is given, so the user has to be read first.
        r.Secret("password", &c->rtspPassword, !c->rtspUser.empty());
        long long linger = -1;
        // Seconds in the file, milliseconds in the config: the largest value, 3600, becomes
        // 3,600,000 and fits an int.
        if (r.Int("linger_seconds", 0, 3600, &linger)) c->lingerMs = static_cast<int>(linger * 1000);
        r.Int("viewer_queue_bytes", 64ll << 10, 1ll << 30, &c->viewerQueueBytes);
    }
    if (const toml::table* t = top.SubTable("http")) {
        TableReader r(*t, "[http] ", errors);
        ReadListen(r, &c->httpListen);
        r.Secret("token", &c->token, false);
        r.Bool("read_token", &c->readToken);
        // Both are read in one declaration, so both keys count as known; the results differ
        // exactly when one of the two was not read.
        const bool cert = r.String("tls_cert", &c->tlsCert), key = r.String("tls_key", &c->tlsKey);
        if (cert != key) r.Error("'tls_cert' and 'tls_key' go together");
        r.String("web_root", &c->webRoot);
        r.Int("threads", 4, 4096, &c->httpThreads);
        r.Int("max_body", 1024, 64ll << 20, &c->maxBody);
        r.Int("max_recording_bytes", 1ll << 20, 1ll << 40, &c->maxRecordingBytes);
        if (c->readToken && c->token.empty()) r.Error("'read_token' needs a token ('token_env' or 'token_file')");
    }
    if (const toml::table* t = top.SubTable("mqtt")) {
        TableReader r(*t, "[mqtt] ", errors);
        // The table's presence turns MQTT on; there is no key for it, and the broker is then
        // required.
        c->mqttEnabled = true;
        std::string broker;
        if (r.String("broker", &broker, true) && !SplitHostPort(broker, &c->mqttHost, &c->mqttPort))
            r.Error(*r.Node("broker"), "'broker' must be HOST:PORT");
        r.String("user", &c->mqttUser);
        r.Secret("password", &c->mqttPassword, false);
        // '#' and '+' are MQTT's wildcards, which may not occur in a topic that is published to.
        if (r.String("prefix", &c->mqttPrefix) && (c->mqttPrefix.empty() || c->mqttPrefix.find_first_of("#+") != std::string::npos))
            r.Error(*r.Node("prefix"), "'prefix' must be a topic level without '#' or '+'");
        r.String("client_id", &c->mqttClientId);
        r.Bool("discovery", &c->mqttDiscovery);
        r.String("discovery_prefix", &c->discoveryPrefix);
        r.Bool("commands", &c->mqttCommands);
    }
    if (const toml::table* t = top.SubTable("events")) {
        TableReader r(*t, "[events] ", errors);
        r.Bool("alarms", &c->alarms);
        r.Int("health_seconds", 1, 3600, &c->healthSeconds);
    }
    if (const toml::node* n = top.Node("webhook")) {
        const toml::array* a = n->as_array();
        if (!a) top.Error(*n, "'webhook' must be an array of tables ([[webhook]])");
        // With a null a the loop does not run, so a wrong type gives just the one error above.
        // Indexes count from 0, messages from 1.
        for (size_t i = 0; a && i < a->size(); ++i) {
            const toml::table* t = (*a)[i].as_table();
            if (!t) {
                top.Error((*a)[i], "a webhook must be a table");
                continue;
            }
            TableReader r(*t, "webhook #" + std::to_string(i + 1) + ": ", errors);
            WebhookConfig w;
            // The else branch looks for '@' only up to the first slash after the scheme: for https
            // the "://" is at 5, so the search for that slash starts at 8. An '@' later in the
            // path is accepted. A missing url is empty here and passes through without a second
            // error.
            if (r.String("url", &w.url, true) && w.url.rfind("http://", 0) != 0 && w.url.rfind("https://", 0) != 0)
                r.Error(*r.Node("url"), "'url' must start with http:// or https://");
            else if (w.url.substr(0, w.url.find('/', w.url.find("://") + 3)).find('@') != std::string::npos)
                r.Error(*r.Node("url"), "credentials may not stand in 'url': use 'token_env'");
            r.Secret("token", &w.token, false);
            r.Int("retries", 0, 100, &w.retries);
            r.Int("queue", 1, 1000000, &w.queue);
            c->webhooks.push_back(w);
        }
    }
    if (const toml::node* n = top.Node("recorder")) {
        const toml::array* a = n->as_array();
        if (!a) top.Error(*n, "'recorder' must be an array of tables ([[recorder]])");
        for (size_t i = 0; a && i < a->size(); ++i) {
            // The index goes along for messages about recorders without a name. A file with no
            // recorder at all is accepted.
            if (const toml::table* t = (*a)[i].as_table()) ReadRecorder(*t, i, c, errors);
            else top.Error((*a)[i], "a recorder must be a table");
        }
    }
    return errors->empty();
}

}  // namespace zugw
