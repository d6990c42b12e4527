/*
 * Turns a hub's parsed video units into a fragmented MP4 byte stream handed out in chunks. The
 * constructor joins the hub as a viewer, which is enough to start the recorder; the GStreamer
 * pipeline is built later, inside Next, once the hub knows the caps. Units then flow from the
 * viewer through appsrc, parser and mp4mux to appsink, and Next pulls the output into pieces_ and
 * returns it chunk by chunk. Errors and the end of the stream set ended_, after which no more is
 * pulled.
 */
#include "fmp4_stream.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <atomic>

#include "gst_util.h"

namespace zugw::media {

namespace {

// One count for the whole process, atomic because streams may be made on several threads.
std::atomic<unsigned> subscriptions{0};

}  // namespace

Fmp4Stream::Fmp4Stream(std::shared_ptr<ChannelHub> hub, size_t queueBytes,
                       std::function<void(const std::string&)> log)
    : hub_(std::move(hub)), log_(std::move(log)) {
    viewer_ = std::make_shared<Viewer>(hub_->Name() + " mp4 viewer " + std::to_string(++subscriptions), queueBytes,
                                       Viewer::Timing::Source, log_);
    hub_->AddViewer(viewer_);
}

Fmp4Stream::~Fmp4Stream() {
    // Leaving the hub first means no unit is offered to the source while the pipeline is taken
    // down. GStreamer wants an element in the NULL state before its last reference goes.
    hub_->RemoveViewer(viewer_.get());
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
}

bool Fmp4Stream::Build(const std::string& caps) {
    EnsureGst();
    const bool h265 = g_str_has_prefix(caps.c_str(), "video/x-h265");
    pipeline_ = gst_pipeline_new("fmp4");
    GstElement* source = gst_element_factory_make("appsrc", "src");
    GstElement* parse = gst_element_factory_make(h265 ? "h265parse" : "h264parse", "parse");
    GstElement* mux = gst_element_factory_make("mp4mux", "mux");
    sink_ = gst_element_factory_make("appsink", "out");
    if (!source || !parse || !mux || !sink_) {
        if (log_) log_(viewer_->Name() + ": GStreamer lacks appsrc, the parser, mp4mux or appsink");
        return false;
    }
    CapsPtr parsed(gst_caps_from_string(caps.c_str()));
    // With block off a push returns instead of waiting; the hub offers units under its lock, so a
    // wait here would hold up the channel's other viewers.
    g_object_set(source, "caps", parsed.get(), "format", GST_FORMAT_TIME, "block", FALSE, nullptr);
    // A fragment per picture (and always a new one at a key frame): the browser
    // gets each picture as soon as the next one arrives.
    g_object_set(mux, "fragment-duration", 1u, "streamable", TRUE, nullptr);
    // A bounded hand-over: a browser that stops reading stalls this pipeline
    // only, and its viewer then drops to the next key frame.
    g_object_set(sink_, "sync", FALSE, "max-buffers", 64u, "drop", FALSE, "enable-last-sample", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source, parse, mux, sink_, nullptr);
    if (!gst_element_link_many(source, parse, mux, sink_, nullptr)) {
        if (log_) log_(viewer_->Name() + ": cannot link the MP4 pipeline");
        return false;
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (log_) log_(viewer_->Name() + ": the MP4 pipeline would not start");
        return false;
    }
    // Elementary streams give the parser decode times at best (none for a
    // picture it could not place yet); the ingest stamps arrival on the
    // monotonic clock, so "now" is on the same scale.
    GstPtr<GstPad> muxIn(gst_pad_get_peer(GstPtr<GstPad>(gst_element_get_static_pad(parse, "src")).get()));
    gst_pad_add_probe(
        muxIn.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
            if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info))
                GST_PAD_PROBE_INFO_DATA(info) = CompleteTimes(buffer, g_get_monotonic_time() * GST_USECOND);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    // Comes last because it replays the kept group at once: the pipeline must be running and the
    // probe in place for those first pictures.
    hub_->Attach(*viewer_, GST_APP_SRC(source));
    return true;
}

void Fmp4Stream::Take(GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    if (!pieces_.Append(map.data, map.size)) ended_ = true;
    gst_buffer_unmap(buffer, &map);
}

void Fmp4Stream::CheckBus() {
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline_));
    while (GstMessage* message = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)) {
        GError* error = nullptr;
        gchar* detail = nullptr;
        gst_message_parse_error(message, &error, &detail);
        if (log_) log_(viewer_->Name() + ": " + TakeError(error) + " (" + (detail ? detail : "") + ")");
        g_free(detail);
        gst_message_unref(message);
        ended_ = true;
    }
}

// wait covers the whole call: if the caps take 300 of 1000 ms, about 700 are left for pulling.
// False means no chunk in time or, with ended_ set, none to come.
bool Fmp4Stream::Next(std::string& chunk, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    if (!pipeline_ && !ended_) {
        std::string caps;
        switch (hub_->WaitForCaps(wait, &caps)) {
        case ChannelHub::CapsState::Waiting:
            return false;
        case ChannelHub::CapsState::Refused:
            if (log_) log_(viewer_->Name() + " refused: " + caps);
            ended_ = true;
            return false;
        case ChannelHub::CapsState::Ready:
            if (!Build(caps)) ended_ = true;
            break;
        }
    }
    // Pieces already cut are returned even after ended_ is set. One pulled sample need not
    // complete a piece, so the loop goes on.
    while (pieces_.Empty()) {
        if (ended_ || !sink_) return false;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        SamplePtr sample(gst_app_sink_try_pull_sample(
            GST_APP_SINK(sink_), std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()));
        if (sample) {
            if (GstBuffer* buffer = gst_sample_get_buffer(sample.get())) Take(buffer);
            continue;
        }
        // No sample came, by timeout or end of stream, so only now are errors looked at.
        CheckBus();
        if (gst_app_sink_is_eos(GST_APP_SINK(sink_))) ended_ = true;
    }
    return pieces_.Next(&chunk);
}

}  // namespace zugw::media
