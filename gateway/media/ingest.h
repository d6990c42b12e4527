// One recorder stream's parsing: the detected bytes in, whole access units
// (with caps and key-frame flags) out, on GStreamer's streaming thread.
#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "format_detect.h"

namespace zugw::media {

class Ingest {
public:
    using UnitHandler = std::function<void(GstSample* unit)>;
    using ErrorHandler = std::function<void(const std::string& error)>;

    Ingest(const DetectedFormat& format, UnitHandler onUnit, ErrorHandler onError);
    ~Ingest();  // stops the pipeline and joins its threads
    Ingest(const Ingest&) = delete;
    Ingest& operator=(const Ingest&) = delete;

    bool Start(std::string* error);
    // Copies the bytes in, stamped with their arrival time (a monotonic clock,
    // so times keep rising across recorder restarts); never blocks. False when
    // the parser has fallen far behind (a fault: viewers have their own queues).
    bool Push(const uint8_t* data, size_t length);

private:
    bool LinkParser(bool h265, GstPad* from);
    static void OnPadAdded(GstElement* element, GstPad* pad, gpointer self);
    static void OnNoMorePads(GstElement* element, gpointer self);
    static GstFlowReturn OnSample(GstElement* sink, gpointer self);
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    DetectedFormat format_;
    UnitHandler onUnit_;
    ErrorHandler onError_;
    GstElement* pipeline_ = nullptr;
    GstElement* source_ = nullptr;
    GstElement* sink_ = nullptr;
};

// The parsed video we serve: H.264 or H.265 in access units with their
// parameter sets in front of each key frame.
extern const char kParsedCaps[];

}  // namespace zugw::media
