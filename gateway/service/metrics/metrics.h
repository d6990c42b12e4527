// The gateway's own counters and call timings, in Prometheus text format.
// Media figures (bytes, viewers, restarts per channel) are read from the
// media engine at scrape time and added by the caller.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zugw {

using Labels = std::vector<std::pair<std::string, std::string>>;

class Metrics {
public:
    void Add(const std::string& name, const Labels& labels, double by = 1);
    void Set(const std::string& name, const Labels& labels, double value);
    // One call to the library: its latency and, when it failed, its result.
    void Call(const std::string& recorder, const std::string& call, double seconds, const char* failure);

    // Every family with its HELP and TYPE lines; extra lines are appended to
    // the family of their name.
    std::string Render(const std::vector<std::pair<std::string, std::string>>& extra = {}) const;

    static std::string Series(const std::string& name, const Labels& labels);

private:
    struct Family {
        std::string type;  // counter, gauge
        std::map<std::string, double> series;
    };
    void Update(const std::string& family, const char* type, const std::string& series, const Labels& labels,
                double v, bool add);

    mutable std::mutex lock_;
    std::map<std::string, Family> families_;
};

// The HELP text of each family the gateway writes.
const char* MetricHelp(const std::string& name);

}  // namespace zugw
