// One live channel served over RTSP, either by the gateway's media engine or
// by a minimal relay on GStreamer's RTSP server (one shared appsrc pipeline),
// or (fmp4) to one browser's fragmented MP4 subscription,
// fed the same H.264 bytes at the clip's frame rate (times --speed). Each
// picture carries an SEI with the monotonic time it was fed, so clients can
// tell the latency. Runs until standard input closes.
#include <gst/app/gstappsrc.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media_service.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clip cut into pictures: the NAL units up to and including each coded slice.
std::vector<std::string> Pictures(const std::string& clip) {
    // Offsets of the three-byte start codes 00 00 01; the four-byte form is found by its last
    // three bytes.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= clip.size(); ++i)
        if (clip[i] == 0 && clip[i + 1] == 0 && clip[i + 2] == 1) starts.push_back(i);
    std::vector<std::string> pictures;
    std::string current;
    for (size_t k = 0; k < starts.size(); ++k) {
        // A zero before the code belongs to a four-byte start code and goes with the unit it
        // opens. For 00 00 00 01 at offset 100 the scan finds 101; this unit begins at 100, and
        // the unit before it ends there too.
        size_t begin = starts[k] > 0 && clip[starts[k] - 1] == 0 ? starts[k] - 1 : starts[k];
        size_t end = k + 1 < starts.size() ? starts[k + 1] : clip.size();
        if (k + 1 < starts.size() && clip[end - 1] == 0) --end;
        // The low five bits of the byte after the start code are the H.264 unit type. A code at
        // the very end of the clip reads the string's terminating zero, type 0.
        const int type = clip[starts[k] + 3] & 0x1f;
        current.append(clip, begin, end - begin);
        // Types 1 and 5 are coded slices and close a picture; parameter sets and the like gather
        // in front of the next slice. The clip needs one slice per picture, since several would
        // count as several pictures.
        if (type == 1 || type == 5) {
            pictures.push_back(std::move(current));
            // A moved-from string has no specified content, so it is emptied before the next unit
            // is appended.
            current.clear();
        }
    }
    // Units after the last slice belong to no picture and are dropped.
    return pictures;
}

// An unregistered-user-data SEI with the time as 16 hex digits (no zero bytes,
// so no emulation prevention is needed).
std::string StampSei(uint64_t ns) {
    static const char uuid[] = "zugw-bench-stamp";  // 16 bytes
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(ns));
    // A start code, unit type 6 (SEI) and payload type 5 (unregistered user data). The explicit
    // length 6 is needed because the literal holds zero bytes.
    std::string sei("\x00\x00\x00\x01\x06\x05", 6);
    // The payload size: 16 identifier bytes plus 16 digits.
    sei += static_cast<char>(32);
    sei.append(uuid, 16);
    sei.append(hex, 16);
    // The stop bit that ends the unit's payload.
    sei += '\x80';
    return sei;
}

uint64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Feeds the pictures in a loop at the frame rate while running.
class Feeder {
public:
    Feeder(std::vector<std::string> pictures, double speed) : pictures_(std::move(pictures)), speed_(speed) {}
    ~Feeder() { Stop(); }
    // Ends a run still going, then starts again from the first picture. The sink is called on the
    // feeding thread and must stay valid until Stop returns.
    void Start(std::function<void(const std::string&)> sink) {
        Stop();
        quit_ = false;
        thread_ = std::thread([this, sink = std::move(sink)] {
            // 40 ms per picture, or 25 a second, at speed 1; speed 2 gives 20 ms. The speed must
            // be above zero.
            const auto period = std::chrono::nanoseconds(static_cast<int64_t>(40e6 / speed_));
            auto next = Clock::now();
            for (size_t i = 0; !quit_; i = (i + 1) % pictures_.size()) {
                // Sleeps until a point on a fixed schedule rather than for a period, so the sink's
                // own time does not add up to a drift. After a slow sink the following pictures go
                // out at once until the schedule is met again.
                std::this_thread::sleep_until(next);
                next += period;
                // Stamped just before the hand-over, so the time spent sleeping is not part of the
                // latency.
                sink(StampSei(NowNs()) + pictures_[i]);
            }
        });
    }
    // Waits for a sink call under way, so it must not be called from the sink itself. Once it
    // returns, no further picture is fed.
    void Stop() {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::vector<std::string> pictures_;
    double speed_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// The reference: GStreamer's RTSP server with one shared media.
std::mutex referenceMutex;
// Holds a reference of its own and is used under referenceMutex; null until a client's first
// request has the media built.
GstAppSrc* referenceSource = nullptr;

// Called whenever the factory sets up a media, so a source left from an earlier one is released
// and replaced. Both lookups return a new reference: the element's is given back here, the
// source's is kept.
void OnMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer) {
    GstElement* element = gst_rtsp_media_get_element(media);
    GstElement* source = gst_bin_get_by_name(GST_BIN(element), "src");
    std::lock_guard<std::mutex> lock(referenceMutex);
    if (referenceSource) gst_object_unref(referenceSource);
    referenceSource = GST_APP_SRC(source);
    gst_object_unref(element);
}

int RunReference(const std::string& host, const std::string& port, Feeder& feeder) {
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, host.c_str());
    gst_rtsp_server_set_service(server, port.c_str());
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    // The pushed buffers carry no times, so do-timestamp sets them on arrival. The config-interval
    // of -1 repeats the parameter sets with every IDR picture, so that a client joining late can
    // start decoding.
    gst_rtsp_media_factory_set_launch(
        factory,
        "( appsrc name=src is-live=true do-timestamp=true format=time "
        "caps=video/x-h264,stream-format=byte-stream ! h264parse config-interval=-1 ! "
        "rtph264pay name=pay0 pt=96 config-interval=-1 )");
    // All clients share one pipeline, so each picture is pushed once however many are watching.
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    g_signal_connect(factory, "media-configure", G_CALLBACK(OnMediaConfigure), nullptr);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/lobby/0", factory);
    g_object_unref(mounts);
    // A context of its own lets the server run on the serving thread while this one waits on
    // standard input.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    if (gst_rtsp_server_attach(server, context) == 0) {
        std::fprintf(stderr, "cannot listen on %s:%s\n", host.c_str(), port.c_str());
        return 1;
    }
    std::thread serving([&] { g_main_loop_run(loop); });
    feeder.Start([](const std::string& picture) {
        // The lock is held over the push so that the source cannot be released in between.
        // Pictures fed before there is a source are dropped. The push takes over the buffer, so it
        // is not released here.
        std::lock_guard<std::mutex> lock(referenceMutex);
        if (referenceSource)
            gst_app_src_push_buffer(referenceSource, gst_buffer_new_memdup(picture.data(), picture.size()));
    });
    std::printf("ready\n");
    // Standard output to a pipe is buffered, so without the flush a waiting parent would not see
    // the line.
    std::fflush(stdout);
    std::string line;
    // The content of the lines is ignored; only the end of input matters.
    while (std::getline(std::cin, line)) {
    }
    // Feeding ends before the loop does, so nothing is pushed while the server winds down.
    feeder.Stop();
    g_main_loop_quit(loop);
    serving.join();
    return 0;
}

int RunOurs(const std::string& listen, Feeder& feeder) {
    zugw::media::MediaOptions options;
    options.rtspListen = listen;
    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    zugw::media::MediaService service(options);
    std::string error;
    if (!service.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    zugw::media::ChannelFeed feed;
    // The service decides when feeding starts and stops. The sink keeps its own copy of onData,
    // since the feeding thread calls it after this function has returned; the second callback is
    // not used.
    feed.start = [&feeder](std::function<void(const uint8_t*, size_t)> onData, std::function<void()>) {
        feeder.Start([onData](const std::string& picture) {
            onData(reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
        });
        return 0;
    };
    feed.stop = [&feeder] { feeder.Stop(); };
    service.AddChannel("lobby", 0, feed);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    service.Stop();
    return 0;
}

// A browser's view: the fragmented MP4 of one subscription, each fragment's
// stamps read back as it is handed out; prints the latency figures.
int RunFmp4(const std::string& listen, Feeder& feeder, double seconds) {
    zugw::media::MediaOptions options;
    options.rtspListen = listen;
    zugw::media::MediaService service(options);
    std::string error;
    if (!service.Start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    zugw::media::ChannelFeed feed;
    feed.start = [&feeder](std::function<void(const uint8_t*, size_t)> onData, std::function<void()>) {
        feeder.Start([onData](const std::string& picture) {
            onData(reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
        });
        return 0;
    };
    feed.stop = [&feeder] { feeder.Stop(); };
    service.AddChannel("lobby", 0, feed);
    auto subscription = service.SubscribeFmp4("lobby", 0);
    std::vector<double> latencies;
    std::string chunk;
    // Fragments from the first two seconds are read but not counted, so that start-up does not
    // colour the figures.
    const auto warm = Clock::now() + std::chrono::seconds(2);
    const auto end = warm + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && subscription->Next(chunk, std::chrono::seconds(5))) {
        // Read straight after Next returns, so searching the chunk does not add to the latency.
        const uint64_t now = NowNs();
        if (Clock::now() < warm) continue;
        // A chunk may hold several stamps, each giving one latency. A stamp is 32 bytes, 16 of
        // identifier and 16 hex digits; one cut off by the chunk's end is skipped. The difference
        // in nanoseconds is divided by 1e6 for milliseconds.
        for (size_t at = chunk.find("zugw-bench-stamp"); at != std::string::npos && at + 32 <= chunk.size();
             at = chunk.find("zugw-bench-stamp", at + 32))
            latencies.push_back((now - std::stoull(chunk.substr(at + 16, 16), nullptr, 16)) / 1e6);
    }
    // The subscription is given up before the service it came from stops.
    subscription.reset();
    service.Stop();
    if (latencies.empty()) {
        std::fprintf(stderr, "no stamped fragments\n");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    // Of 200 sorted values these are indices 100 and 198; the index stays below the size for any
    // count above zero.
    std::printf("fmp4 latency from feeding a picture to its fragment: p50 %.1f ms, p99 %.1f ms (%zu pictures)\n",
                latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100], latencies.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode, listen, clipPath;
    double speed = 1;
    // Options come in pairs of name and value; unknown names are skipped with their value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--mode")) mode = argv[i + 1];
        else if (!std::strcmp(argv[i], "--listen")) listen = argv[i + 1];
        else if (!std::strcmp(argv[i], "--clip")) clipPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--speed")) speed = std::stod(argv[i + 1]);
    }
    // The last colon is the split, so a host that contains colons itself still gives the right
    // port.
    const size_t colon = listen.rfind(':');
    if ((mode != "ours" && mode != "reference" && mode != "fmp4") || colon == std::string::npos || clipPath.empty()) {
        std::fprintf(stderr, "usage: zugw-bench-fanout --mode ours|reference|fmp4 --listen HOST:PORT --clip FILE.264 "
                             "[--speed X]\n");
        return 2;
    }
    std::ifstream in(clipPath, std::ios::binary);
    // A clip that cannot be opened reads as empty and ends in the "no pictures" message below.
    const std::string clip((std::istreambuf_iterator<char>(in)), {});
    auto pictures = Pictures(clip);
    // Also protects the feeder, whose loop takes the index modulo the number of pictures.
    if (pictures.empty()) {
        std::fprintf(stderr, "no pictures in %s\n", clipPath.c_str());
        return 1;
    }
    gst_init(&argc, &argv);
    // Declared here so that it outlives the service or server of the chosen mode, which holds a
    // reference to it.
    Feeder feeder(std::move(pictures), speed);
    // Eight seconds are measured after the warm-up, so this mode ends by itself without waiting
    // for standard input.
    if (mode == "fmp4") return RunFmp4(listen, feeder, 8);
    return mode == "ours" ? RunOurs(listen, feeder)
                          : RunReference(listen.substr(0, colon), listen.substr(colon + 1), feeder);
}
