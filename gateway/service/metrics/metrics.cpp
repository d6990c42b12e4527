/*
 * Keeps named numbers in memory and writes them out as Prometheus text. Add, Set and Call all end
 * in Update, which finds the family, then the series inside it by its finished text form, and adds
 * to or replaces the value under the lock. Render copies the families under the same lock, merges
 * in the lines its caller supplies and formats the result. Because a series is stored under the
 * text that is printed, escaping happens once, when the value is recorded.
 */
#include "metrics/metrics.h"

#include <cmath>
#include <cstdio>

namespace zugw {

namespace {

// Keeps a label value inside its quotes and on its line: a"b becomes a\"b, and a line break
// becomes a backslash followed by n. Without this, one odd recorder name could spoil the whole
// page for the scraper.
std::string Escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Whole numbers print without a fraction or exponent, so a count of 2000000 stays 2000000 where
// %.6g would give 2e+06. The 1e15 bound keeps the cast well inside the range of long long; other
// values, such as 0.25, take the %.6g path.
std::string Number(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

}  // namespace

// The map is built on the first call and lives until exit, and the pointers lead to string
// literals, so the result never needs freeing. A name without an entry gets an empty text, which
// leaves its HELP line bare; a new family should be added here.
const char* MetricHelp(const std::string& name) {
    static const std::map<std::string, const char*> help = {
        {"zudvr_gateway_recorder_up", "1 when the recorder is open and answers, else 0"},
        {"zudvr_gateway_recorder_reconnects_total", "times the recorder was opened again after a loss"},
        {"zudvr_gateway_call_seconds", "time spent in library calls, and their number"},
        {"zudvr_gateway_call_errors_total", "library calls that failed, by result"},
        {"zudvr_gateway_http_requests_total", "HTTP requests answered, by status"},
        {"zudvr_gateway_events_total", "events published, by type"},
        {"zudvr_gateway_webhook_deliveries_total", "webhook posts that reached the receiver"},
        {"zudvr_gateway_webhook_failures_total", "webhook posts that failed after every retry"},
        {"zudvr_gateway_webhook_dropped_total", "events dropped because a webhook queue was full"},
        {"zudvr_gateway_sse_dropped_total", "events dropped because an event-stream client was too slow"},
        {"zudvr_gateway_mqtt_connected", "1 while connected to the MQTT broker"},
        {"zudvr_gateway_mqtt_commands_total", "MQTT commands answered, by action and outcome"},
        {"zudvr_gateway_channel_bytes_total", "bytes received from the recorder's live channel"},
        {"zudvr_gateway_channel_viewers", "viewers of the live channel (RTSP and browsers)"},
        {"zudvr_gateway_channel_restarts_total", "times the live channel's stream was restarted"},
        {"zudvr_gateway_channel_drops_total", "times a slow viewer was dropped to the next key frame"},
        {"zudvr_gateway_channel_running", "1 while the recorder streams the channel"},
    };
    auto it = help.find(name);
    return it == help.end() ? "" : it->second;
}

// Builds the key and the printed form in one, such as name{recorder="a",call="b"}; without labels
// it is the bare name. Labels keep the order given, so the same labels in another order would
// count as a different series.
std::string Metrics::Series(const std::string& name, const Labels& labels) {
    std::string s = name;
    if (!labels.empty()) {
        s += '{';
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i) s += ',';
            s += labels[i].first + "=\"" + Escape(labels[i].second) + '"';
        }
        s += '}';
    }
    return s;
}

void Metrics::Update(const std::string& family, const char* type, const std::string& series, const Labels& labels,
                     double v, bool add) {
    std::lock_guard<std::mutex> l(lock_);
    Family& f = families_[family];
    f.type = type;
    // A new series starts at 0, so the first Add of 3 yields 3.
    double& value = f.series[Series(series, labels)];
    value = add ? value + v : v;
}

void Metrics::Add(const std::string& name, const Labels& labels, double by) {
    Update(name, "counter", name, labels, by, true);
}
void Metrics::Set(const std::string& name, const Labels& labels, double value) {
    Update(name, "gauge", name, labels, value, false);
}

// The sum and the count are two series of one summary family, which is why Update takes the family
// and the series name separately. Two calls of 0.5 s leave a sum of 1 and a count of 2. A null
// failure means the call succeeded.
void Metrics::Call(const std::string& recorder, const std::string& call, double seconds, const char* failure) {
    const Labels labels = {{"recorder", recorder}, {"call", call}};
    Update("zudvr_gateway_call_seconds", "summary", "zudvr_gateway_call_seconds_sum", labels, seconds, true);
    Update("zudvr_gateway_call_seconds", "summary", "zudvr_gateway_call_seconds_count", labels, 1, true);
    if (failure) Add("zudvr_gateway_call_errors_total", {{"recorder", recorder}, {"call", call}, {"result", failure}});
}

std::string Metrics::Render(const std::vector<std::pair<std::string, std::string>>& extra) const {
    std::map<std::string, Family> all;
    {
        // Only the copy is made under the lock, so threads recording values do not wait for the
        // formatting.
        std::lock_guard<std::mutex> l(lock_);
        all = families_;
    }
    // Lines of one family must stand together under a single HELP and TYPE pair, so the extra ones
    // are grouped by family before anything is written.
    std::map<std::string, std::vector<std::string>> extraLines;
    for (const auto& [family, line] : extra) extraLines[family].push_back(line);
    // A family known only from extra lines has no recorded type, so it is taken from the name: a
    // _total ending makes it a counter, anything else a gauge. A family already recorded keeps its
    // type.
    for (const auto& [family, lines] : extraLines)
        if (!all.count(family)) all[family].type = family.size() > 6 && family.substr(family.size() - 6) == "_total" ? "counter" : "gauge";
    std::string out;
    for (const auto& [name, f] : all) {
        out += "# HELP " + name + " " + MetricHelp(name) + "\n# TYPE " + name + " " + f.type + "\n";
        for (const auto& [series, v] : f.series) out += series + " " + Number(v) + "\n";
        auto it = extraLines.find(name);
        if (it != extraLines.end())
            for (const std::string& line : it->second) out += line + "\n";
    }
    return out;
}

}  // namespace zugw
