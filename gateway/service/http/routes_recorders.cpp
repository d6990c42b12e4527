// GET /api/recorders[/{r}] and the recorder's own commands: snapshot, PTZ,
// date and time, calendar, reboot and disk format.
#include <cstring>
#include <nlohmann/json.hpp>

#include "http/json_error.h"
#include "http/request_helpers.h"
#include "http/routes.h"
#include "recorders/clock_text.h"
#include "recorders/device_commands.h"
#include "recorders/settings_catalogue.h"

namespace zugw {

namespace {

using nlohmann::json;
// Group 1 is the recorder and, in kChannel, group 2 the channel, as PathRecorder and PathChannel
// expect. Suffixes such as "/ptz" are appended without groups of their own, which keeps that
// numbering.
constexpr const char* kRecorder = R"(/api/recorders/([A-Za-z0-9_-]{1,32}))";
constexpr const char* kChannel = R"(/api/recorders/([A-Za-z0-9_-]{1,32})/channels/([0-9]{1,2}))";

// The cast prints negative values by their bits: -1 becomes 0xffffffff. The text is always ten
// characters, so it fits the buffer with its terminator.
std::string Hex32(std::int32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", static_cast<unsigned>(v));
    return b;
}

// Joins the recorder's status, its configuration and the media engine's figures for each channel
// into one object, used for both the list and the single recorder.
json RecorderJson(HttpContext& ctx, Recorder& r) {
    const RecorderStatus s = r.Status();
    const RecorderConfig& c = r.Config();
    json j = {{"name", c.name}, {"host", c.host}, {"port", c.port}, {"state", s.state}, {"since", s.since},
              {"reconnects", s.reconnects}};
    // Both fields are left out, not sent as zero, until the recorder has been identified.
    if (s.identified) {
        j["type"] = Hex32(s.type);
        j["subType"] = Hex32(s.subType);
    }
    // The key is always present, null while no error is recorded, so clients need not test for it.
    j["lastError"] = nullptr;
    if (s.lastError != 0)
        j["lastError"] = {{"result", ResultName(s.lastError)}, {"code", s.lastError}, {"call", s.lastErrorCall},
                          {"at", s.lastErrorAt}};
    json channels = json::array();
    for (int ch : c.channels) {
        // Channel 3 of a recorder named "shop" gives /shop/3, appended to the RTSP base; the live
        // address is relative to this gateway.
        const std::string path = "/" + c.name + "/" + std::to_string(ch);
        json cj = {{"channel", ch}, {"rtsp", ctx.rtspUrlBase + path},
                   {"live", "/api/recorders/" + c.name + "/channels/" + std::to_string(ch) + "/live.mp4"}};
        // Without a media engine, or without figures for this channel, the entry keeps its number
        // and addresses and lacks the fields from format to drops.
        if (ctx.media)
            if (auto st = ctx.media->Stats(c.name, ch)) {
                cj["format"] = st->format;
                cj["running"] = st->running;
                cj["viewers"] = st->viewers;
                cj["bytes"] = st->bytes;
                cj["restarts"] = st->restarts;
                cj["drops"] = st->drops;
            }
        channels.push_back(cj);
    }
    j["channels"] = channels;
    return j;
}

// Ends a command that returns no data: either the fixed success object or an error whose message
// starts with what, as in "PTZ failed".
void Done(httplib::Response& res, ZuResult rc, const std::string& what) {
    if (rc != 0) return SendResultError(res, rc, what + " failed");
    SendJson(res, json{{"result", "ZU_OK"}}.dump());
}

}  // namespace

// The handlers capture ctx by reference and run long after this function returns, so the context
// must live as long as the server. Each one starts with the path and body checks and returns
// silently when one fails, as that check has already answered.
void AddRecorderRoutes(httplib::Server& server, HttpContext& ctx) {
    server.Get("/api/recorders", [&](const httplib::Request&, httplib::Response& res) {
        json list = json::array();
        for (const auto& r : ctx.recorders->All()) list.push_back(RecorderJson(ctx, *r));
        SendJson(res, json{{"recorders", list}}.dump());
    });
    server.Get(kRecorder, [&](const httplib::Request& req, httplib::Response& res) {
        if (auto r = PathRecorder(ctx, req, res)) SendJson(res, RecorderJson(ctx, *r).dump());
    });

    server.Get(std::string(kChannel) + "/snapshot", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        int ch;
        // The recorder is tested first because PathChannel dereferences it.
        if (!r || !PathChannel(*r, req, res, &ch)) return;
        // The route admits two-digit channels up to 99, and the configuration may hold such a
        // channel, so the snapshot's narrower limit needs a test of its own.
        if (ch >= RECORD_CHANNEL_SLOTS) return SendError(res, 400, "pictures are taken of channels 0 to 15");
        std::string picture;
        const ZuResult rc = TakeSnapshot(*r, ch, &picture);
        if (rc != 0) return SendResultError(res, rc, "the snapshot failed");
        // Each request takes a new picture, so a cached one must not be shown in its place.
        res.set_header("Cache-Control", "no-store");
        // Data that is not a JPEG is still delivered, but under a neutral type so that a browser
        // does not try to draw it.
        res.set_content(picture, IsJpeg(picture) ? "image/jpeg" : "application/octet-stream");
    });

    server.Post(std::string(kChannel) + "/ptz", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        int ch;
        json body;
        long long w1 = 0, w2 = 0;
        // The chain stops at the first failing check, so just one error is written. The words may
        // be given signed or unsigned: 4294967295 and -1 both pass the range and become the same
        // 32 bits in the casts below.
        if (!r || !PathChannel(*r, req, res, &ch) || !JsonBody(req, res, &body) ||
            !BodyInt(body, res, "word1", INT32_MIN, UINT32_MAX, true, &w1) ||
            !BodyInt(body, res, "word2", INT32_MIN, UINT32_MAX, true, &w2))
            return;
        Done(res, MovePtz(*r, ch, static_cast<std::int32_t>(w1), static_cast<std::int32_t>(w2)), "PTZ");
    });

    server.Get(std::string(kRecorder) + "/time", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        if (!r) return;
        ZuSystemTime block{};
        const ZuResult rc =
            r->Call("GetDeviceDataTime", [&](DeviceHandle d) { return ZU_DVR_NET_GetDeviceDataTime(d, &block); });
        if (rc != 0) return SendResultError(res, rc, "reading the recorder's time failed");
        DateTime t;
        // The call can succeed and still return a block that holds no valid date. That is answered
        // with 502 and the block's bytes in hex, so the client can see what the recorder sent.
        if (!FromSystemTime(block, &t)) {
            json j = {{"status", 502}, {"error", "recorder_refused"},
                      {"message", "the recorder's time block is not a date"},
                      {"block", SettingEntryJson(reinterpret_cast<const std::uint8_t*>(&block), sizeof block)["hex"]}};
            return SendJson(res, j.dump(), 502);
        }
        SendJson(res, json{{"time", FormatDateTime(t)}}.dump());
    });
    server.Put(std::string(kRecorder) + "/time", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        json body;
        if (!r || !JsonBody(req, res, &body)) return;
        DateTime t;
        // The order matters: contains() keeps body["time"] from inserting a null, and is_string()
        // keeps get<std::string>() from throwing on a number or an object.
        if (!body.contains("time") || !body["time"].is_string() || !ParseDateTime(body["time"].get<std::string>(), &t))
            return SendError(res, 400, "'time' must be YYYY-MM-DDTHH:MM:SS (the recorder's clock, no zone)");
        ZuSystemTime block = ToSystemTime(t);
        Done(res, r->Call("SetDeviceDataTime", [&](DeviceHandle d) { return ZU_DVR_NET_SetDeviceDataTime(d, &block); }),
             "setting the recorder's time");
    });

    server.Get(std::string(kRecorder) + "/calendar", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        if (!r) return;
        Day month;
        if (!ParseMonth(req.get_param_value("month"), &month))
            return SendError(res, 400, "'month' must be YYYY-MM, from 2000-01 to 2099-12");
        DvrDate date{};
        // The structure holds the year as an offset from 2000 in one byte: 2024 is sent as 24. The
        // day stays 0 because the request names a month only.
        date.year = static_cast<uint8_t>(month.year - 2000);
        date.month = static_cast<uint8_t>(month.month);
        std::int32_t word = 0;
        const ZuResult rc = r->Call("GetVideoFileCalendar",
                                    [&](DeviceHandle d) { return ZU_DVR_NET_GetVideoFileCalendar(d, date, 0, &word); });
        if (rc != 0) return SendResultError(res, rc, "reading the calendar failed");
        json bits = json::array();
        // Lists the positions of the bits that are set, beside the raw word: a word of 5 gives [0,
        // 2]. The cast to unsigned comes before the shift, so a set top bit is not copied
        // downwards, and the shift binds tighter than the mask.
        for (int i = 0; i < 32; ++i)
            if (static_cast<std::uint32_t>(word) >> i & 1u) bits.push_back(i);
        SendJson(res, json{{"month", req.get_param_value("month")}, {"word", static_cast<std::uint32_t>(word)},
                           {"bits", bits}}.dump());
    });

    server.Post(std::string(kRecorder) + "/reboot", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        json body;
        long long mode = 0;
        // An empty body is allowed and mode is optional, so a bare POST reboots with mode 0.
        if (!r || !JsonBody(req, res, &body, true) || !BodyInt(body, res, "mode", INT32_MIN, INT32_MAX, false, &mode))
            return;
        Done(res, OrderShutdown(*r, static_cast<std::int32_t>(mode)), "the reboot");
    });

    server.Post(std::string(kRecorder) + "/format", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        json body;
        long long disk = 0;
        // An empty body is refused here, unlike for the reboot. The disk may be left out and is
        // then 0, but the confirmation below has to be the JSON value true; the string "true" or
        // the number 1 does not compare equal to it.
        if (!r || !JsonBody(req, res, &body) || !BodyInt(body, res, "disk", INT32_MIN, INT32_MAX, false, &disk)) return;
        // Erasing every recording deserves more than a stray POST.
        if (!body.contains("confirm") || body["confirm"] != true)
            return SendError(res, 400, "formatting erases the recorder's disk: send \"confirm\": true");
        // Only the first word comes from the request; the second is always sent as 0.
        std::int32_t arguments[2] = {static_cast<std::int32_t>(disk), 0};
        Done(res, r->Call("FormatHdd", [&](DeviceHandle d) { return ZU_DVR_NET_FormatHdd(d, arguments); }),
             "the disk format");
    });
}

}  // namespace zugw
