// The settings catalogue (GET /api/config) and one setting of a recorder by
// its function's name (GET for the get functions, PUT for the set ones).
#include <nlohmann/json.hpp>

#include "http/json_error.h"
#include "http/request_helpers.h"
#include "http/routes.h"
#include "recorders/settings_catalogue.h"

namespace zugw {

namespace {

using nlohmann::json;
constexpr const char* kSetting = R"(/api/recorders/([A-Za-z0-9_-]{1,32})/config/([A-Za-z0-9_]{1,64}))";

// Finds the function named in the path and checks that it fits the HTTP method: get is true from
// the GET route, false from the PUT route. On null the error has been sent.
const SettingFunction* PathSetting(const httplib::Request& req, httplib::Response& res, bool get) {
    const std::string name = req.matches[2];
    const SettingFunction* f = FindSetting(name);
    if (!f) {
        SendError(res, 404, "no setting function named '" + name + "' (GET /api/config lists them)");
        return nullptr;
    }
    if (f->get != get) {
        // GET on a set function answers "writes a setting: use PUT"; PUT on a get function answers
        // "reads a setting: use GET".
        SendError(res, 405, name + (get ? " writes a setting: use PUT" : " reads a setting: use GET"));
        return nullptr;
    }
    return f;
}

void Answer(httplib::Response& res, ZuResult rc, const json& answer, const std::string& error) {
    // An invalid argument with a text is the client's mistake and gets a 400; other failures take
    // their status from the result code.
    if (rc == ERR_INVALID_ARG && !error.empty()) return SendError(res, 400, error);
    if (rc != 0) return SendResultError(res, rc, error.empty() ? "the recorder's setting call failed" : error);
    // A copy, as answer is const. A call that filled in nothing leaves it null, which the next
    // line turns into an object, so the body is then just the result.
    json j = answer;
    j["result"] = "ZU_OK";
    SendJson(res, j.dump());
}

}  // namespace

void AddSettingRoutes(httplib::Server& server, HttpContext& ctx) {
    server.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
        json list = json::array();
        for (const SettingFunction& f : SettingFunctions()) {
            json j = {{"name", f.name}, {"call", f.get ? "get" : "set"}, {"shape", f.shape}, {"size", f.size}};
            const std::string shape = f.shape;
            // Only the pair shapes carry the size of the netdev part as well.
            if (shape == "PairGet" || shape == "PairSet") j["netdevSize"] = kNetdevSize;
            list.push_back(j);
        }
        SendJson(res, json{{"settings", list}}.dump());
    });

    server.Get(kSetting, [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        // When r is null the error is already sent, so PathSetting must not run and send a second
        // one.
        const SettingFunction* f = r ? PathSetting(req, res, true) : nullptr;
        if (!f) return;
        SettingRequest q;
        long long index = 0, count = 16;
        // The limits of index are those of an int32, so the cast below loses nothing. Without the
        // parameters, 16 entries from index 0 are asked for.
        if (!QueryInt(req, res, "index", INT32_MIN, INT32_MAX, &index) ||
            !QueryInt(req, res, "count", 0, kMaxSettingEntries, &count))
            return;
        q.index = static_cast<std::int32_t>(index);
        q.count = static_cast<std::int32_t>(count);
        q.netdev = req.get_param_value("netdev");
        // A text as long as kNetdevSize is refused too, which leaves room for a closing zero.
        if (q.netdev.size() >= kNetdevSize) return SendError(res, 400, "'netdev' is at most 63 characters");
        json answer;
        std::string error;
        const ZuResult rc = CallSetting(*r, *f, q, &answer, &error);
        Answer(res, rc, answer, error);
    });

    server.Put(kSetting, [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        const SettingFunction* f = r ? PathSetting(req, res, false) : nullptr;
        json body;
        // The function is settled before the body is read, so a wrong name gets its 404 even when
        // the body is bad as well.
        if (!f || !JsonBody(req, res, &body, true)) return;
        SettingRequest q;
        std::string error;
        // The body is checked against the function's shape first; the recorder is not called with
        // one that fails.
        if (!ParseSettingBody(*f, body, &q, &error)) return SendError(res, 400, error);
        json answer;
        const ZuResult rc = CallSetting(*r, *f, q, &answer, &error);
        Answer(res, rc, answer, error);
    });
}

}  // namespace zugw
