// The gateway's own endpoints: the event stream, the OpenAPI document and
// the Prometheus metrics.
#include "http/json_error.h"
#include "http/openapi_text.h"
#include "http/routes.h"

namespace zugw {

namespace {

// The media engine's figures of every channel, as metric lines by family.
std::vector<std::pair<std::string, std::string>> ChannelLines(HttpContext& ctx) {
    std::vector<std::pair<std::string, std::string>> lines;
    // Without RTSP there is no media engine, and the metrics simply have no channel lines.
    if (!ctx.media) return lines;
    for (const auto& r : ctx.recorders->All())
        for (int ch : r->Config().channels) {
            auto st = ctx.media->Stats(r->Name(), ch);
            // A channel the engine has no figures for is left out, not shown as zeros.
            if (!st) continue;
            const Labels labels = {{"recorder", r->Name()}, {"channel", std::to_string(ch)}};
            // The family goes beside each line so that Render can group by it. The cast drops the
            // decimals std::to_string gives a double: 2 viewers read "2", not "2.000000".
            auto add = [&](const char* family, double v) {
                lines.emplace_back(family, Metrics::Series(family, labels) + " " + std::to_string(static_cast<long long>(v)));
            };
            add("zudvr_gateway_channel_bytes_total", static_cast<double>(st->bytes));
            add("zudvr_gateway_channel_viewers", st->viewers);
            add("zudvr_gateway_channel_restarts_total", static_cast<double>(st->restarts));
            add("zudvr_gateway_channel_drops_total", static_cast<double>(st->drops));
            add("zudvr_gateway_channel_running", st->running ? 1 : 0);
        }
    return lines;
}

}  // namespace

void AddServiceRoutes(httplib::Server& server, HttpContext& ctx) {
    server.Get("/api/openapi.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(OpenApiText(), "application/json");
    });
    server.Get("/metrics", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(ctx.metrics->Render(ChannelLines(ctx)), "text/plain; version=0.0.4");
    });
    server.Get("/api/events", [&](const httplib::Request& req, httplib::Response& res) {
        // An unknown name gets a 404 here; as a filter it would only give a stream that stays
        // silent.
        const std::string only = req.get_param_value("recorder");
        if (!only.empty() && !ctx.recorders->Find(only))
            return SendError(res, 404, "no recorder named '" + only + "' on this gateway");
        // Subscribed once per request, outside the provider, which runs again for each frame. The
        // provider's copy keeps the client while the response lasts.
        auto client = ctx.events->Subscribe();
        res.set_header("Cache-Control", "no-store");
        // Tells an nginx in front not to hold frames back in its buffer.
        res.set_header("X-Accel-Buffering", "no");
        res.set_chunked_content_provider("text/event-stream", [client, only, &ctx](size_t offset, httplib::DataSink& sink) {
            // offset counts the bytes sent so far, so the greeting goes out on the first call
            // only. Its first line is an event stream comment, which clients skip; retry has them
            // reconnect after 3 seconds.
            if (offset == 0) {
                const std::string hello = ": zudvr-gateway events\nretry: 3000\n\n";
                if (!sink.write(hello.data(), hello.size())) return false;
            }
            std::string frame, recorder;
            if (client->Next(&frame, &recorder, std::chrono::seconds(15))) {
                // True with nothing written drops the frame and has the server call the provider
                // again.
                if (!only.empty() && recorder != only) return true;
                return sink.write(frame.data(), frame.size());
            }
            // No frame came: either the stream is over or 15 seconds went by quietly.
            if (client->Closed() || ctx.stopping) {
                sink.done();
                return true;
            }
            // Keeps proxies from closing a quiet connection, and the failed write shows when the
            // client has gone.
            static const std::string keepAlive = ": keep-alive\n\n";
            return sink.write(keepAlive.data(), keepAlive.size());
        });
    });
}

}  // namespace zugw
