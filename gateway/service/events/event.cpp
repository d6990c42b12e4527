/*
 * Turns an event into one flat JSON object and makes the UTC time text that stamps it.
 */
#include "events/event.h"

#include <chrono>
#include <ctime>

namespace zugw {

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The remainder of the epoch's milliseconds: 1700000000123 gives 123, printed as ".123".
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[96];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return b;
}

nlohmann::json Event::ToJson() const {
    nlohmann::json j = {{"type", type}, {"time", time}};
    if (!recorder.empty()) j["recorder"] = recorder;
    if (channel >= 0) j["channel"] = channel;
    // Fields come last, so one named like a key set above replaces it.
    for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = it.value();
    return j;
}

}  // namespace zugw
