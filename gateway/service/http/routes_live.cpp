// GET /api/recorders/{r}/channels/{c}/live.mp4: the channel as fragmented
// MP4 for browsers, sharing the channel's one recorder stream.  A client
// that stops reading is dropped by the write time-out and never holds more
// than its own thread.
#include "http/json_error.h"
#include "http/request_helpers.h"
#include "http/routes.h"

namespace zugw {

void AddLiveRoutes(httplib::Server& server, HttpContext& ctx) {
    server.Get(R"(/api/recorders/([A-Za-z0-9_-]{1,32})/channels/([0-9]{1,2})/live\.mp4)",
               [&](const httplib::Request& req, httplib::Response& res) {
                   auto r = PathRecorder(ctx, req, res);
                   int ch;
                   if (!r || !PathChannel(*r, req, res, &ch)) return;
                   if (!ctx.media) return SendError(res, 503, "this gateway serves no live streams ([rtsp] enabled = false)");
                   std::shared_ptr<media::Fmp4Subscription> sub = ctx.media->SubscribeFmp4(r->Name(), ch);
                   if (!sub) return SendError(res, 404, "the channel is not mounted");
                   res.set_header("Cache-Control", "no-store");
                   res.set_chunked_content_provider("video/mp4", [sub, &ctx](size_t, httplib::DataSink& sink) {
                       std::string chunk;
                       while (!ctx.stopping) {
                           if (sub->Next(chunk, std::chrono::milliseconds(500)))
                               return sink.write(chunk.data(), chunk.size());
                           if (sub->Ended()) break;
                           if (!sink.is_writable()) return false;
                       }
                       sink.done();
                       return true;
                   });
               });
}

}  // namespace zugw
