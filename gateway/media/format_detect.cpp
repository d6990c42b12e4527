/*
 * Asks GStreamer's type finder what a stream's leading bytes are and accepts a confident answer
 * found in a fixed table, keeping the caps as text so that a later pipeline can be given the same
 * type.
 */
#include "format_detect.h"

#include <gst/base/gsttypefindhelper.h>

#include "gst_util.h"

namespace zugw::media {

namespace {

struct Served {
    const char* mediaType;
    const char* name;
};
// Type finding knows far more types; a recorder's stream is one of these.
constexpr Served kServed[] = {
    {"video/x-h264", "h264"},
    {"video/x-h265", "h265"},
    {"video/mpeg", "mpeg-ps"},  // with systemstream=true, checked below
    {"video/mpegts", "mpeg-ts"},
};

}  // namespace

std::optional<DetectedFormat> DetectFormat(const uint8_t* data, size_t length, bool complete) {
    // With complete false, 4095 bytes give nothing and 4096 are judged; with it true, even a
    // single byte is judged.
    if (length == 0 || (length < kDetectMinBytes && !complete)) return std::nullopt;
    EnsureGst();
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    CapsPtr caps(gst_type_find_helper_for_data(nullptr, data, length, &probability));
    if (!caps || gst_caps_is_empty(caps.get()) || probability < GST_TYPE_FIND_LIKELY)
        return std::nullopt;
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    const char* type = gst_structure_get_name(s);
    for (const Served& served : kServed) {
        if (g_strcmp0(type, served.mediaType) != 0) continue;
        if (g_str_equal(served.name, "mpeg-ps")) {
            gboolean system = FALSE;
            // Plain MPEG video shares this media type but is no program stream, so a false or
            // absent flag refuses it.
            if (!gst_structure_get_boolean(s, "systemstream", &system) || !system) return std::nullopt;
        }
        gchar* text = gst_caps_to_string(caps.get());
        DetectedFormat format{served.name, text};
        g_free(text);
        return format;
    }
    return std::nullopt;
}

}  // namespace zugw::media
