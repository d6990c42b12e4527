/*
 * Repacks a recorded file as MP4 without re-encoding. RemuxToMp4 has the file's head identified,
 * builds the pipeline and waits on the calling thread until it ends. Parser and muxer are joined
 * later, by OnParsedPad on a GStreamer thread when a video pad appears; CompleteFileTimes then
 * fills in missing times on buffers entering the muxer. Both callbacks use one Remux on the
 * caller's stack, so the pipeline must be stopped before RemuxToMp4 returns.
 */
#include "mp4_remux.h"

#include <gst/gst.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "format_detect.h"
#include "gst_util.h"

namespace zugw::media {

namespace {

struct Remux {
    GstElement* pipeline = nullptr;
    GstElement* mux = nullptr;
    bool linked = false;
    // 40 ms per picture is 25 a second; OnParsedPad replaces it when the caps give a usable rate.
    GstClockTime frame = 40 * GST_MSECOND;  // when the stream says nothing of its rate
    guint64 frames = 0;
};

// Elementary streams give the parser decode times at best; the muxer needs
// presentation times as well.
GstPadProbeReturn CompleteFileTimes(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* remux = static_cast<Remux*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) return GST_PAD_PROBE_OK;
    // The probe must pass on the returned buffer, which may be a copy. Buffers that have times are
    // counted too, so the fallback follows the position: the third one would get 2 x 40 = 80 ms.
    GST_PAD_PROBE_INFO_DATA(info) = CompleteTimes(buffer, remux->frames * remux->frame);
    ++remux->frames;
    return GST_PAD_PROBE_OK;
}

void OnParsedPad(GstElement*, GstPad* pad, gpointer data) {
    auto* remux = static_cast<Remux*>(data);
    CapsPtr caps(gst_pad_query_caps(pad, nullptr));
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    const bool video = s && (gst_structure_has_name(s, "video/x-h264") || gst_structure_has_name(s, "video/x-h265"));
    if (!video || remux->linked) {
        // Only the recording's picture goes into the file; the rest is drained.
        DrainPad(remux->pipeline, pad);
        return;
    }
    gint num = 0, den = 0;
    // A rate of 25/1 gives 40 ms and 30000/1001 gives 33,366,666 ns; 0/1, a range or no rate keeps
    // the default.
    if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0)
        remux->frame = gst_util_uint64_scale(GST_SECOND, den, num);
    GstPad* muxPad = gst_element_request_pad_simple(remux->mux, "video_%u");
    if (muxPad && gst_pad_link(pad, muxPad) == GST_PAD_LINK_OK) {
        remux->linked = true;
        gst_pad_add_probe(muxPad, GST_PAD_PROBE_TYPE_BUFFER, CompleteFileTimes, remux, nullptr);
    }
    // The request handed us a reference of our own; the muxer keeps the pad.
    if (muxPad) gst_object_unref(muxPad);
}

bool ReadHead(const std::string& path, std::vector<uint8_t>* head, bool* whole) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    head->resize(kDetectGiveUpBytes);
    // A 3000-byte file shrinks the buffer to 3000 and sets whole, so DetectFormat judges it
    // although it is below the usual minimum.
    head->resize(std::fread(head->data(), 1, head->size(), file.get()));
    *whole = head->size() < kDetectGiveUpBytes;
    return true;
}

}  // namespace

bool RemuxToMp4(const std::string& inputPath, const std::string& outputPath, std::string* error) {
    EnsureGst();
    std::vector<uint8_t> head;
    bool whole = false;
    if (!ReadHead(inputPath, &head, &whole)) {
        if (error) *error = "cannot read " + inputPath;
        return false;
    }
    auto format = DetectFormat(head.data(), head.size(), whole);
    if (!format) {
        if (error) *error = "the recording is none of H.264, H.265, MPEG-PS, MPEG-TS";
        return false;
    }
    Remux remux;
    remux.pipeline = gst_pipeline_new("remux");
    // Releases the pipeline, and with it the elements added to it, on return. GStreamer wants a
    // pipeline stopped before that, hence the change to NULL on the paths after PLAYING was
    // requested.
    GstPtr<GstElement> owner(remux.pipeline);
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* parse = gst_element_factory_make("parsebin", nullptr);
    remux.mux = gst_element_factory_make("mp4mux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    if (!source || !filter || !parse || !remux.mux || !sink) {
        if (error) *error = "GStreamer lacks filesrc, parsebin, mp4mux or filesink";
        return false;
    }
    CapsPtr caps(gst_caps_from_string(format->caps.c_str()));
    g_object_set(source, "location", inputPath.c_str(), nullptr);
    g_object_set(filter, "caps", caps.get(), nullptr);
    // The index first, so players and browsers start before the whole file is there.
    g_object_set(remux.mux, "faststart", TRUE, nullptr);
    g_object_set(sink, "location", outputPath.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(remux.pipeline), source, filter, parse, remux.mux, sink, nullptr);
    // Parser and muxer stay unlinked here because parsebin has no output pad until it has read
    // data.
    if (!gst_element_link_many(source, filter, parse, nullptr) || !gst_element_link(remux.mux, sink)) {
        if (error) *error = "cannot link the remux pipeline";
        return false;
    }
    g_signal_connect(parse, "pad-added", G_CALLBACK(OnParsedPad), &remux);
    if (gst_element_set_state(remux.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (error) *error = "the remux pipeline would not start";
        gst_element_set_state(remux.pipeline, GST_STATE_NULL);
        return false;
    }
    // Remuxing runs at disk speed; this bound only catches a pipeline that hangs.
    std::string failure;
    bool ok = WaitForEnd(remux.pipeline, 600 * GST_SECOND, &failure);
    gst_element_set_state(remux.pipeline, GST_STATE_NULL);
    // The streaming threads have stopped by now, so linked can be read without a lock.
    if (ok && !remux.linked) {
        ok = false;
        failure = "no H.264 or H.265 video in the " + format->name + " recording";
    }
    if (!ok) {
        // The stopped sink has closed the file, and a partial one must not pass for a finished
        // recording.
        std::remove(outputPath.c_str());
        if (error) *error = "remux of a " + format->name + " recording failed: " + failure;
    }
    return ok;
}

}  // namespace zugw::media
