/*
 * Checks the parts of a request and serves temporary files. The checks share one contract: on
 * failure they have already written the error response and the handler must simply return. Path
 * values come from the route's regular expression, recorder in group 1 and channel in group 2, so
 * a route using these helpers must keep that order. Optional integers leave the output untouched
 * when absent, which makes the caller's initial value the default.
 */
#include "http/request_helpers.h"

#include <cstdio>
#include <sys/stat.h>

#include "http/json_error.h"

namespace zugw {

std::shared_ptr<Recorder> PathRecorder(HttpContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    auto r = ctx.recorders->Find(name);
    if (!r) SendError(res, 404, "no recorder named '" + name + "' on this gateway");
    return r;
}

bool PathChannel(const Recorder& r, const httplib::Request& req, httplib::Response& res, int* channel) {
    const std::string text = req.matches.size() > 2 ? std::string(req.matches[2]) : std::string();
    // Two digits at most, so std::stoi can neither throw nor overflow. "07" is accepted and means
    // channel 7.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
        SendError(res, 400, "a channel is a number");
        return false;
    }
    *channel = std::stoi(text);
    if (!r.HasChannel(*channel)) {
        SendError(res, 404, "recorder '" + r.Name() + "' has no channel " + text + " in the gateway's configuration");
        return false;
    }
    return true;
}

bool QueryInt(const httplib::Request& req, httplib::Response& res, const char* key, long long min, long long max,
              long long* out) {
    if (!req.has_param(key)) return true;
    const std::string v = req.get_param_value(key);
    char* end = nullptr;
    errno = 0;
    // Twenty characters are enough for the longest long long, -9223372036854775808. For an empty
    // or longer value strtoll is skipped and end stays null, so the next line must test those two
    // cases before it reads *end. That read catches trailing text: "12x" stops at the x.
    const long long n = v.empty() || v.size() > 20 ? 0 : std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || v.size() > 20 || *end || errno || n < min || n > max) {
        SendError(res, 400, std::string("'") + key + "' must be an integer from " + std::to_string(min) + " to " +
                                std::to_string(max));
        return false;
    }
    *out = n;
    return true;
}

bool JsonBody(const httplib::Request& req, httplib::Response& res, nlohmann::json* out, bool emptyOk) {
    if (req.body.empty() && emptyOk) {
        *out = nlohmann::json::object();
        return true;
    }
    *out = nlohmann::json::parse(req.body, nullptr, false);
    // Parsing runs with exceptions off, so malformed text arrives as a discarded value instead of
    // a throw. Arrays and bare values are refused too, because handlers look fields up by key.
    if (out->is_discarded() || !out->is_object()) {
        SendError(res, 400, "the body must be a JSON object");
        return false;
    }
    return true;
}

bool BodyInt(const nlohmann::json& body, httplib::Response& res, const char* key, long long min, long long max,
             bool required, long long* out) {
    if (!body.contains(key)) {
        if (required) SendError(res, 400, std::string("'") + key + "' is required");
        // A missing optional field is a success and leaves *out as the caller set it.
        return !required;
    }
    const auto& v = body[key];
    if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max) {
        SendError(res, 400, std::string("'") + key + "' must be an integer from " + std::to_string(min) + " to " +
                                std::to_string(max));
        return false;
    }
    *out = v.get<long long>();
    return true;
}

void ServeWorkFile(httplib::Response& res, const std::string& path, const char* contentType,
                   const std::string& downloadName) {
    struct stat st {};
    // The size is taken from the open handle, so it belongs to the very file that will be read.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || ::fstat(fileno(f), &st) != 0) {
        if (f) std::fclose(f);
        std::remove(path.c_str());
        SendError(res, 500, "the work file is gone");
        return;
    }
    if (!downloadName.empty()) res.set_header("Content-Disposition", "attachment; filename=\"" + downloadName + "\"");
    res.set_content_provider(
        static_cast<size_t>(st.st_size), contentType,
        [f](size_t offset, size_t length, httplib::DataSink& sink) {
            // Sends at most 64 KB a call; httplib calls again with a higher offset until the
            // announced size is reached. Reading nothing, as when the file has become shorter,
            // returns false and ends the transfer.
            char buffer[64 * 1024];
            if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
            const size_t n = std::fread(buffer, 1, std::min(length, sizeof buffer), f);
            return n > 0 && sink.write(buffer, n);
        },
        [f, path](bool) {
            // The provider's release step, run after a full or a broken transfer alike. It owns
            // the handle and the file, so nothing else may close or delete them once the provider
            // is set.
            std::fclose(f);
            std::remove(path.c_str());
        });
}

}  // namespace zugw
