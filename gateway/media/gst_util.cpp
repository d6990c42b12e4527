/*
 * Wraps GStreamer calls that have ownership or state rules to keep, so that the ingest and remux
 * pipelines handle them alike.
 */
#include "gst_util.h"

#include <mutex>

namespace zugw::media {

void EnsureGst() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string TakeError(GError* error) {
    if (!error) return "unknown error";
    std::string text = error->message ? error->message : "unknown error";
    g_error_free(error);
    return text;
}

void DrainPad(GstElement* pipeline, GstPad* pad) {
    GstElement* drain = gst_element_factory_make("fakesink", nullptr);
    // With async on, the new sink would hold up the pipeline's state change until a first buffer
    // came, which a sparse stream may send late.
    g_object_set(drain, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), drain);
    gst_element_sync_state_with_parent(drain);
    GstPtr<GstPad> sink(gst_element_get_static_pad(drain, "sink"));
    gst_pad_link(pad, sink.get());
}

GstBuffer* CompleteTimes(GstBuffer* buffer, GstClockTime fallback) {
    if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DTS_IS_VALID(buffer)) return buffer;
    // This may give up the passed buffer for a copy, so callers must go on with the returned
    // pointer.
    buffer = gst_buffer_make_writable(buffer);
    // With neither time and a fallback of 80 ms, DTS becomes 80 ms here and the next line copies
    // it to PTS.
    if (!GST_BUFFER_DTS_IS_VALID(buffer) && !GST_BUFFER_PTS_IS_VALID(buffer)) GST_BUFFER_DTS(buffer) = fallback;
    if (!GST_BUFFER_PTS_IS_VALID(buffer)) GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer);
    if (!GST_BUFFER_DTS_IS_VALID(buffer)) GST_BUFFER_DTS(buffer) = GST_BUFFER_PTS(buffer);
    return buffer;
}

bool WaitForEnd(GstElement* pipeline, GstClockTime wait, std::string* error) {
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus.get(), wait, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    if (!message) {
        if (error) *error = "timed out";
        return false;
    }
    // The error text is written only on failure; reaching the end leaves it untouched.
    bool ok = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ok && error) {
        GError* gerror = nullptr;
        gst_message_parse_error(message, &gerror, nullptr);
        *error = TakeError(gerror);
    }
    gst_message_unref(message);
    return ok;
}

}  // namespace zugw::media
