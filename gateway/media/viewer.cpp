#include "viewer.h"

namespace zugw::media {

Viewer::Viewer(std::string name, size_t queueBytes, Timing timing, std::function<void(const std::string&)> log)
    : name_(std::move(name)), queueBytes_(queueBytes), timing_(timing), log_(std::move(log)), gate_(queueBytes) {}

Viewer::~Viewer() {
    if (source_) gst_object_unref(source_);
    if (caps_) gst_caps_unref(caps_);
}

void Viewer::Attach(GstAppSrc* source) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (source_) gst_object_unref(source_);
    source_ = GST_APP_SRC(gst_object_ref(source));
    // The bound is ours (the gate); appsrc's own limit only guards against a fault of ours.
    gst_app_src_set_max_bytes(source_, queueBytes_ * 2 + (1u << 20));
    if (caps_) gst_app_src_set_caps(source_, caps_);
    gate_.Resync();
}

void Viewer::Offer(GstSample* unit) {
    GstBuffer* buffer = gst_sample_get_buffer(unit);
    GstCaps* caps = gst_sample_get_caps(unit);
    if (!buffer || ended_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (caps && (!caps_ || !gst_caps_is_equal(caps, caps_))) {
        gst_caps_replace(&caps_, caps);
        if (source_) gst_app_src_set_caps(source_, caps_);
    }
    if (!source_) return;
    const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    const size_t queued = gst_app_src_get_current_level_bytes(source_);
    switch (gate_.Offer(key, queued, gst_buffer_get_size(buffer))) {
    case KeyFrameGate::Verdict::Drop:
        return;
    case KeyFrameGate::Verdict::StartDrop:
        if (log_)
            log_(name_ + ": falling behind (" + std::to_string(queued) +
                 " bytes queued), dropping to the next key frame; drops so far " +
                 std::to_string(gate_.Drops()));
        return;
    case KeyFrameGate::Verdict::Pass:
        break;
    }
    // The buffer is shared by every viewer. Source timing passes it on as it
    // is; arrival timing gives this viewer a copy (sharing its memory) without
    // times, and without a duration too: a live source waits out each unit's
    // duration, which would hold a recorder catching up to its frame rate.
    GstBuffer* copy;
    if (timing_ == Timing::Source) {
        copy = gst_buffer_ref(buffer);
    } else {
        copy = gst_buffer_copy(buffer);
        GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DURATION(copy) = GST_CLOCK_TIME_NONE;
    }
    gst_app_src_push_buffer(source_, copy);
}

void Viewer::Resync() {
    std::lock_guard<std::mutex> lock(mutex_);
    gate_.Resync();
}

void Viewer::End() {
    if (ended_.exchange(true)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (source_) gst_app_src_end_of_stream(source_);
}

uint64_t Viewer::Drops() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return gate_.Drops();
}

}  // namespace zugw::media
