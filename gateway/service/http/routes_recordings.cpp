// A recorder's recordings: the list of a day, one file as the recorder's
// bytes or as MP4, and a channel's recording between two times as MP4.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "http/json_error.h"
#include "http/request_helpers.h"
#include "http/routes.h"
#include "mp4_remux.h"
#include "recorders/recordings.h"

namespace zugw {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
// The bracket makes the recorder's name match 1 in each route built on this, so a route's own
// first group is match 2.
constexpr const char* kRecorder = R"(/api/recorders/([A-Za-z0-9_-]{1,32}))";
constexpr auto kStall = 15s;  // a recorder that sends nothing for this long has stopped

// The download words a search gave ("w1,w2,w3,w4"); zeros when not given.
bool ParseWords(const std::string& text, std::array<std::int32_t, 4>* words) {
    // Leaves *words as it came, so the zeros are the caller's to set.
    if (text.empty()) return true;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Digits only, so no sign or space passes; at most 10 of them, so stoull below cannot
        // overflow.
        if (part.empty() || part.size() > 10 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        const unsigned long long v = std::stoull(part);
        // Values above 2147483647 are kept by their 32 bits: 4294967295 passes and is stored as
        // -1, 4294967296 is refused.
        if (v > 0xFFFFFFFFull) return false;
        (*words)[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        // The comma must be missing after the fourth number and only there: "1,2,3" fails at i =
        // 2, "1,2,3,4," at i = 3.
        if ((comma == std::string::npos) != (i == 3)) return false;
        at = comma + 1;
    }
    return true;
}

// False means the 400 has been sent and the caller just returns; *mp4 is set only on true.
// byDefault decides when the query has no 'format'.
bool WantMp4(const httplib::Request& req, httplib::Response& res, bool byDefault, bool* mp4) {
    const std::string f = req.has_param("format") ? req.get_param_value("format") : (byDefault ? "mp4" : "raw");
    if (f != "mp4" && f != "raw") {
        SendError(res, 400, "'format' is mp4 or raw");
        return false;
    }
    *mp4 = f == "mp4";
    return true;
}

// The recorder refused the file or could not be reached: which one.
void NoStart(httplib::Response& res, Recorder& r, const std::string& name) {
    // The wait for the first bytes has failed by now. A recorder that still counts as online is
    // taken to lack the file, and any other state is told as a failed connection.
    if (r.Status().state == "online")
        SendError(res, 404, "recorder '" + r.Name() + "' sent nothing for '" + name + "': it has no such recording");
    else SendResultError(res, ERR_CONNECT, "recorder '" + r.Name() + "' cannot be reached");
}

// Remuxes in to an MP4 beside it and serves that; both files go afterwards.
void ServeAsMp4(httplib::Response& res, HttpContext& ctx, const std::string& in, const std::string& downloadName) {
    const std::string out = ctx.WorkFile(".mp4");
    std::string error;
    const bool ok = media::RemuxToMp4(in, out, &error);
    // The source goes whether or not the remux worked, so callers hand the file over and must not
    // use it again.
    std::remove(in.c_str());
    if (!ok) {
        // A failed remux may have left part of a file behind.
        std::remove(out.c_str());
        return SendError(res, 502, "the recording cannot be made an MP4: " + error);
    }
    ServeWorkFile(res, out, "video/mp4", downloadName);
}

// Begins the transfer, waits until the recorder starts sending, then either collects the file for
// the remux or passes the bytes straight on. Errors can have a status of their own only before the
// body begins, which is why the start is awaited first.
void Download(HttpContext& ctx, Recorder& r, const std::string& name, const std::array<std::int32_t, 4>& words, bool mp4,
              httplib::Response& res) {
    ZuResult rc;
    std::shared_ptr<RecordingDownload> dl = RecordingDownload::Begin(r, name, words, &rc);
    if (!dl) return SendResultError(res, rc, "the download could not begin");
    std::int64_t announced = 0;
    if (!dl->WaitForStart(kStall, &announced)) return NoStart(res, r, name);

    if (mp4) {
        // The whole file first: the MP4's index goes before its data.
        const std::string raw = ctx.WorkFile(".rec");
        // Each return from here on has to remove raw or hand it on.
        std::FILE* f = std::fopen(raw.c_str(), "wb");
        if (!f) return SendError(res, 500, "cannot write a work file");
        std::uint64_t total = 0;
        std::string chunk;
        bool timedOut = false, ok = true;
        // Read gives false at the end as well as on a stall, so what happened is sorted out after
        // the loop with timedOut and Complete().
        while (!ctx.stopping && dl->Read(&chunk, kStall, &timedOut)) {
            total += chunk.size();
            // The chunk is counted before it is written, so the work file never grows past
            // maxRecordingBytes; a file of exactly that size still passes.
            if (total > ctx.config.maxRecordingBytes || std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) {
                ok = false;
                break;
            }
        }
        // Closed before the remux, which opens the file by name and would miss bytes still in the
        // stdio buffer.
        std::fclose(f);
        // Only a file the recorder sent to its end makes a whole MP4.
        if (!ok || timedOut || ctx.stopping || !dl->Complete()) {
            std::remove(raw.c_str());
            if (ok && !ctx.stopping)
                return SendResultError(res, ERR_RECEIVE, "the recorder stopped sending '" + name + "'");
            return SendError(res, ctx.stopping ? 503 : 413, ctx.stopping ? "the gateway is stopping"
                                                                          : "the recording is larger than the gateway's limit");
        }
        return ServeAsMp4(res, ctx, raw, name + ".mp4");
    }

    // The recorder's bytes as they arrive, in the size it announced.
    struct Pending {
        std::string chunk;
        size_t used = 0;
    };
    // Shared because the provider runs after this function has returned, and because the copies of
    // pull must all see the same position in the chunk.
    auto pending = std::make_shared<Pending>();
    auto pull = [dl, pending, &ctx](httplib::DataSink& sink, size_t most) {
        // A loop, not an if: after an empty chunk both sides are 0 again and the next one is read.
        // The first call starts the same way.
        while (pending->used == pending->chunk.size()) {
            bool timedOut = false;
            pending->used = 0;
            pending->chunk.clear();
            if (ctx.stopping || !dl->Read(&pending->chunk, kStall, &timedOut)) return false;  // cut short: the connection ends
        }
        // The rest of a chunk waits for the next call: with most at 400, a chunk of 1000 bytes
        // goes out as 400, 400 and 200.
        const size_t n = std::min(most, pending->chunk.size() - pending->used);
        if (!sink.write(pending->chunk.data() + pending->used, n)) return false;
        pending->used += n;
        return true;
    };
    // The name stands between the quotes unescaped, which relies on the route having checked it
    // with ValidRecordingName.
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    // With a size the client gets a Content-Length and can show progress; without one the body
    // goes out chunked.
    if (announced > 0) {
        res.set_content_provider(static_cast<size_t>(announced), "application/octet-stream",
                                 [pull](size_t, size_t length, httplib::DataSink& sink) { return pull(sink, length); });
    } else {
        // No length tells the client where the body stops, so sink.done() has to close it once
        // pull has nothing more. SIZE_MAX lets each call send the whole chunk it holds.
        res.set_chunked_content_provider("application/octet-stream", [pull, dl, pending](size_t, httplib::DataSink& sink) {
            if (!pull(sink, SIZE_MAX)) sink.done();
            return true;
        });
    }
}

}  // namespace

// The handlers keep ctx by reference, so it has to outlive the server. They return without a word
// when PathRecorder, PathChannel, QueryInt or WantMp4 fails, counting on these to have sent the
// error.
void AddRecordingRoutes(httplib::Server& server, HttpContext& ctx) {
    server.Get(std::string(kRecorder) + "/recordings", [&](const httplib::Request& req, httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        if (!r) return;
        Day day;
        if (!ParseDay(req.get_param_value("day"), &day))
            return SendError(res, 400, "'day' must be a date YYYY-MM-DD from 2000 to 2099");
        // -1 lies outside the range a client may give, so it can stand for a search without a
        // channel.
        long long channel = -1;
        if (!QueryInt(req, res, "channel", 0, RECORD_CHANNEL_SLOTS - 1, &channel)) return;
        std::vector<RecordingInfo> found;
        const ZuResult rc = SearchRecordings(*r, day, static_cast<int>(channel), &found);
        if (rc != 0) return SendResultError(res, rc, "the search failed");
        json list = json::array();
        for (const RecordingInfo& f : found) {
            // An unknown start or end becomes null, not an empty string. The download path leads
            // to the route below and leaves the words out; a client adds them itself, as in
            // ?words=7,0,0,1.
            json j = {{"name", f.name}, {"channel", f.channel}, {"size", f.size}, {"words", f.words},
                      {"start", f.start.empty() ? json() : json(f.start)},
                      {"end", f.end.empty() ? json() : json(f.end)},
                      {"download", "/api/recorders/" + r->Name() + "/recordings/" + f.name}};
            list.push_back(j);
        }
        SendJson(res, json{{"recorder", r->Name()}, {"day", FormatDay(day)}, {"recordings", list}}.dump());
    });

    // The pattern is wider than a valid name on purpose of the answer: a name of 150 characters
    // still lands here and gets the 400 that explains the rule, not a bare 404.
    server.Get(std::string(kRecorder) + R"(/recordings/([^/]{1,200}))", [&](const httplib::Request& req,
                                                                          httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        if (!r) return;
        const std::string name = req.matches[2];
        // The name goes to the recorder only, and only in the form recorders
        // give their files.
        if (!ValidRecordingName(name))
            return SendError(res, 400, "a recording name is 1 to 127 letters, digits, '.', '_' or '-'");
        std::array<std::int32_t, 4> words{};
        if (!ParseWords(req.get_param_value("words"), &words))
            return SendError(res, 400, "'words' must be four numbers w1,w2,w3,w4 as the search gave them");
        bool mp4;
        // Raw unless asked otherwise, while the route by time below gives MP4 by default.
        if (!WantMp4(req, res, false, &mp4)) return;
        Download(ctx, *r, name, words, mp4, res);
    });

    server.Get(std::string(kRecorder) + R"(/channels/([0-9]{1,2})/record)", [&](const httplib::Request& req,
                                                                               httplib::Response& res) {
        auto r = PathRecorder(ctx, req, res);
        int ch;
        if (!r || !PathChannel(*r, req, res, &ch)) return;
        // The path pattern lets 0 to 99 through, so the slots need a check of their own.
        if (ch >= RECORD_CHANNEL_SLOTS) return SendError(res, 400, "recordings are kept for channels 0 to 15");
        DateTime from, to;
        if (!ParseDateTime(req.get_param_value("from"), &from) || !ParseDateTime(req.get_param_value("to"), &to))
            return SendError(res, 400,
                             "'from' and 'to' must be YYYY-MM-DDTHH:MM:SS (the recorder's clock, no zone)");
        const auto seconds = [](const DateTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; };
        // Must come before the comparison of seconds, which count from midnight: 23:50:00 is 85800
        // and 00:10:00 the next day only 600.
        if (FormatDay(from.day) != FormatDay(to.day)) return SendError(res, 400, "'from' and 'to' must be on one day");
        if (seconds(to) <= seconds(from)) return SendError(res, 400, "'to' must come after 'from'");
        bool mp4;
        if (!WantMp4(req, res, true, &mp4)) return;
        // The recording is fetched whole before any answer goes out, so each failure below can
        // still have its own status. Until it is served or remuxed, the file is this handler's to
        // remove.
        const std::string raw = ctx.WorkFile(".rec");
        std::uint64_t written = 0;
        std::string error;
        const ZuResult rc = RecordByTime(*r, ch, from, to, raw, ctx.config.maxRecordingBytes, &written, &error);
        if (rc != 0) {
            std::remove(raw.c_str());
            return SendResultError(res, rc, error);
        }
        // A call that succeeds with no bytes means an empty time span, not a fault of the
        // recorder.
        if (written == 0) {
            std::remove(raw.c_str());
            return SendError(res, 404, "the recorder holds nothing of channel " + std::to_string(ch) + " in that time");
        }
        // Channel 3 of "yard" from 2024-05-06T07:08:09 gives yard_ch03_20240506_070809. A recorder
        // name of 32 characters, the most the path takes, makes 53, which fits.
        char name[64];
        std::snprintf(name, sizeof name, "%s_ch%02d_%04d%02d%02d_%02d%02d%02d", r->Name().c_str(), ch, from.day.year,
                      from.day.month, from.day.day, from.hour, from.minute, from.second);
        if (mp4) return ServeAsMp4(res, ctx, raw, std::string(name) + ".mp4");
        ServeWorkFile(res, raw, "application/octet-stream", std::string(name) + ".bin");
    });
}

}  // namespace zugw
