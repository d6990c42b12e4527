/*
 * Runs one GStreamer pipeline from an appsrc to an appsink and reports through two callbacks.
 * Start builds it and must succeed before Push is used; elementary streams get their parser at
 * once, container streams when parsebin shows a video pad. Push stamps and queues bytes, and the
 * parsed units come back through OnSample. Errors come from the bus or from OnNoMorePads. Both
 * handlers can therefore run on GStreamer's threads, not the caller's.
 */
#include "ingest.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include "gst_util.h"

namespace zugw::media {

// Byte-stream form carries the parameter sets within the data, which is where LinkParser's
// config-interval setting puts them.
const char kParsedCaps[] =
    "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au; "
    "video/x-h265, stream-format=(string)byte-stream, alignment=(string)au";

namespace {
// Parsing keeps up with any recorder; this much backlog means it stopped.
constexpr guint64 kMaxBacklogBytes = 16u << 20;
}  // namespace

Ingest::Ingest(const DetectedFormat& format, UnitHandler onUnit, ErrorHandler onError)
    : format_(format), onUnit_(std::move(onUnit)), onError_(std::move(onError)) {}

Ingest::~Ingest() {
    if (!pipeline_) return;
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline_));
    // Stopping joins the streaming threads, so no sample callback can use this object afterwards.
    // For the same reason the destructor must not run on one of those threads: it would wait for
    // itself.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_object_unref(pipeline_);
}

bool Ingest::Start(std::string* error) {
    EnsureGst();
    pipeline_ = gst_pipeline_new("ingest");
    source_ = gst_element_factory_make("appsrc", "in");
    sink_ = gst_element_factory_make("appsink", "out");
    if (!source_ || !sink_) {
        if (error) *error = "GStreamer lacks appsrc or appsink";
        return false;
    }
    CapsPtr caps(gst_caps_from_string(format_.caps.c_str()));
    // Stamped on arrival by Push: the recorder's elementary streams carry no times.
    g_object_set(source_, "caps", caps.get(), "format", GST_FORMAT_TIME, "max-bytes", kMaxBacklogBytes,
                 "block", FALSE, nullptr);
    CapsPtr parsed(gst_caps_from_string(kParsedCaps));
    // No clock wait and no buffer limit: a unit is handed on as soon as it is parsed, and the sink
    // does not hold up the parser. The new-sample signal is sent only with emit-signals on.
    g_object_set(sink_, "caps", parsed.get(), "sync", FALSE, "emit-signals", TRUE, "max-buffers", 0u,
                 "enable-last-sample", FALSE, nullptr);
    g_signal_connect(sink_, "new-sample", G_CALLBACK(OnSample), this);
    gst_bin_add_many(GST_BIN(pipeline_), source_, sink_, nullptr);
    const bool elementary = format_.name == "h264" || format_.name == "h265";
    if (elementary) {
        GstPtr<GstPad> pad(gst_element_get_static_pad(source_, "src"));
        if (!LinkParser(format_.name == "h265", pad.get())) {
            if (error) *error = "GStreamer lacks the stream's parser";
            return false;
        }
    } else {
        // Program and transport streams: GStreamer picks the demuxer; the video
        // found in them goes through the same parser as an elementary stream.
        GstElement* demux = gst_element_factory_make("parsebin", "demux");
        if (!demux || !gst_bin_add(GST_BIN(pipeline_), demux) || !gst_element_link(source_, demux)) {
            if (error) *error = "GStreamer lacks parsebin";
            return false;
        }
        // parsebin has no output pads until it has seen data, so linking to the sink is left to
        // these callbacks.
        g_signal_connect(demux, "pad-added", G_CALLBACK(OnPadAdded), this);
        g_signal_connect(demux, "no-more-pads", G_CALLBACK(OnNoMorePads), this);
    }
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline_));
    // Set before PLAYING, so that errors raised while starting also reach OnBusMessage.
    gst_bus_set_sync_handler(bus.get(), OnBusMessage, this, nullptr);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (error) *error = "the stream's parser would not start";
        return false;
    }
    return true;
}

bool Ingest::LinkParser(bool h265, GstPad* from) {
    GstElement* parse = gst_element_factory_make(h265 ? "h265parse" : "h264parse", nullptr);
    if (!parse) return false;
    // Parameter sets before every key frame, so any viewer can start at any key frame.
    g_object_set(parse, "config-interval", -1, nullptr);
    gst_bin_add(GST_BIN(pipeline_), parse);
    GstPtr<GstPad> sink(gst_element_get_static_pad(parse, "sink"));
    if (gst_pad_link(from, sink.get()) != GST_PAD_LINK_OK || !gst_element_link(parse, sink_)) return false;
    // Needed when called from OnPadAdded: the pipeline is already running, and the parser would
    // otherwise stay stopped and refuse data.
    gst_element_sync_state_with_parent(parse);
    return true;
}

bool Ingest::Push(const uint8_t* data, size_t length) {
    GstAppSrc* source = GST_APP_SRC(source_);
    // Checked before the new bytes are added, so the queue may pass 16 MiB by the length of one
    // call. The source does not block when full, so this check is what stops the growth.
    if (gst_app_src_get_current_level_bytes(source) > kMaxBacklogBytes) return false;
    GstBuffer* buffer = gst_buffer_new_memdup(data, length);
    // Microseconds become nanoseconds: a clock reading of 5,000,000 is stamped as 5 s.
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = g_get_monotonic_time() * GST_USECOND;
    return gst_app_src_push_buffer(source, buffer) == GST_FLOW_OK;
}

void Ingest::OnPadAdded(GstElement*, GstPad* pad, gpointer self) {
    auto* ingest = static_cast<Ingest*>(self);
    GstPtr<GstPad> sinkPad(gst_element_get_static_pad(ingest->sink_, "sink"));
    CapsPtr caps(gst_pad_query_caps(pad, nullptr));
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    const bool h264 = s && gst_structure_has_name(s, "video/x-h264");
    const bool h265 = s && gst_structure_has_name(s, "video/x-h265");
    // The first H.264 or H.265 stream is the channel; sound and the rest are drained.
    if ((h264 || h265) && !gst_pad_is_linked(sinkPad.get()) && ingest->LinkParser(h265, pad)) return;
    DrainPad(ingest->pipeline_, pad);
}

void Ingest::OnNoMorePads(GstElement*, gpointer self) {
    auto* ingest = static_cast<Ingest*>(self);
    GstPtr<GstPad> sinkPad(gst_element_get_static_pad(ingest->sink_, "sink"));
    if (!gst_pad_is_linked(sinkPad.get())) ingest->onError_("it holds no H.264 or H.265 video");
}

GstFlowReturn Ingest::OnSample(GstElement* sink, gpointer self) {
    auto* ingest = static_cast<Ingest*>(self);
    SamplePtr sample(gst_app_sink_pull_sample(GST_APP_SINK(sink)));
    // The sample is released when this function returns; a handler that keeps it must take its own
    // reference.
    if (sample) ingest->onUnit_(sample.get());
    return GST_FLOW_OK;
}

// Called on whichever thread posts the message, so errors are reported without a main loop.
GstBusSyncReply Ingest::OnBusMessage(GstBus*, GstMessage* message, gpointer self) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        static_cast<Ingest*>(self)->onError_(TakeError(error));
    }
    return GST_BUS_DROP;
}

}  // namespace zugw::media
