// Small GStreamer helpers shared by the engine: one-time init and owning
// pointers for the reference-counted objects it holds.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>

namespace zugw::media {

// Initialises GStreamer once per process; safe from any thread.
void EnsureGst();

struct GstObjectUnref {
    void operator()(gpointer object) const { if (object) gst_object_unref(object); }
};
template <typename T>
using GstPtr = std::unique_ptr<T, GstObjectUnref>;

struct GstCapsUnref {
    void operator()(GstCaps* caps) const { if (caps) gst_caps_unref(caps); }
};
using CapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;

struct GstSampleUnref {
    void operator()(GstSample* sample) const { if (sample) gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;

// The text of a GError, freeing it.
std::string TakeError(GError* error);

// Links a stream nobody uses to a sink that discards it, so its demuxer keeps going.
void DrainPad(GstElement* pipeline, GstPad* pad);

// A buffer with both times, for a muxer: the one it lacks taken from the
// other, or `fallback` when it has neither. Takes the buffer, returns it (or
// a writable copy).
GstBuffer* CompleteTimes(GstBuffer* buffer, GstClockTime fallback);

// The first error or EOS on a pipeline's bus within the wait; false on timeout.
bool WaitForEnd(GstElement* pipeline, GstClockTime wait, std::string* error);

}  // namespace zugw::media
