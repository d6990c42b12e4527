/*
 * Runs one recorder channel for many viewers. A supervising thread alone starts and stops the
 * feed, following flags that viewers, the feed's callbacks and the parser set under mutex_ and
 * announce through changed_. Bytes go from OnData through format detection into an Ingest, whose
 * units reach OnUnit, which keeps the current group and offers each unit to the viewers. Each
 * start takes a new generation number, so callbacks of an earlier stream can be told apart. Where
 * both locks are needed, ingestMutex_ is taken before mutex_.
 */
#include "channel_hub.h"

#include <algorithm>
#include <cstdio>

namespace zugw::media {

namespace {

// At most the first eight bytes, two digits each: 00 00 00 01 67 gives "0000000167". part holds
// two digits and the NUL.
std::string HexHead(const std::vector<uint8_t>& bytes) {
    std::string text;
    char part[4];
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) {
        std::snprintf(part, sizeof part, "%02x", bytes[i]);
        text += part;
    }
    return text;
}

}  // namespace

// The parameters are moved from, so name_ and backoff_ read the members instead; this relies on
// recorder_ and options_ being declared before them.
ChannelHub::ChannelHub(std::string recorder, int channel, ChannelFeed feed, HubOptions options,
                       size_t gopLimitBytes)
    : recorder_(std::move(recorder)),
      channel_(channel),
      name_(recorder_ + "/" + std::to_string(channel)),
      feed_(std::move(feed)),
      options_(std::move(options)),
      gopLimit_(gopLimitBytes),
      backoff_(options_.restartMin) {}

ChannelHub::~ChannelHub() { Close(); }

// Also called with mutex_ held, so the log function must not call back into the hub.
void ChannelHub::Log(const std::string& line) const {
    if (options_.log) options_.log(name_ + ": " + line);
}

void ChannelHub::Emit(const std::string& event) {
    if (options_.onEvent) options_.onEvent(recorder_, channel_, event);
}

void ChannelHub::AddViewer(const std::shared_ptr<Viewer>& viewer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) {
        viewer->End();
        return;
    }
    viewers_.push_back(viewer);
    if (!streaming_) {
        // A new viewer is a new attempt, whatever became of the last one.
        refused_ = false;
        startFailed_ = false;
        nextStart_ = Clock::now();
    }
    if (!supervising_) {
        // Joining under mutex_ cannot deadlock: clearing supervising_ is the thread's last step
        // under this lock. Without the join, assigning to a joinable std::thread would terminate
        // the process.
        if (supervisor_.joinable()) supervisor_.join();  // it has left its loop already
        supervising_ = true;
        supervisor_ = std::thread([this] { Supervise(); });
    }
    changed_.notify_all();
}

void ChannelHub::RemoveViewer(const Viewer* viewer) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(viewers_.begin(), viewers_.end(),
                           [viewer](const std::shared_ptr<Viewer>& v) { return v.get() == viewer; });
    // Refuse and Close take the viewers out themselves and add their drops, so a viewer they
    // removed is not counted twice.
    if (it == viewers_.end()) return;
    pastDrops_ += (*it)->Drops();
    viewers_.erase(it);
    if (viewers_.empty()) lingerUntil_ = Clock::now() + std::chrono::milliseconds(options_.lingerMs);
    changed_.notify_all();
}

ChannelHub::CapsState ChannelHub::WaitForCaps(std::chrono::milliseconds wait, std::string* capsOrError) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, wait,
                      [this] { return closing_ || refused_ || startFailed_ || !caps_.empty(); });
    // Caps are looked at before the failure flags, so a parsed stream is Ready whatever else is
    // set. The order below picks the reason when several flags are set.
    if (!caps_.empty()) {
        *capsOrError = caps_;
        return CapsState::Ready;
    }
    if (closing_)
        *capsOrError = "the channel was removed";
    else if (refused_)
        *capsOrError = refusal_;
    else if (startFailed_)
        *capsOrError = "the recorder did not start the channel (result " + std::to_string(startResult_) + ")";
    else {
        *capsOrError = "the recorder sent no video within " + std::to_string(wait.count()) + " ms";
        return CapsState::Waiting;
    }
    return CapsState::Refused;
}

// Holding mutex_ over both steps keeps OnUnit out, so no live unit can come between the attach and
// the replayed group.
void ChannelHub::Attach(Viewer& viewer, GstAppSrc* source) {
    std::lock_guard<std::mutex> lock(mutex_);
    viewer.Attach(source);
    for (auto& unit : gop_) viewer.Offer(unit.get());
}

// The lock is released before the join because the supervisor needs it to see closing_, stop the
// feed and leave. The parser goes last, when no new stream can start. A second call finds nothing
// left to do.
void ChannelHub::Close() {
    std::vector<std::shared_ptr<Viewer>> told;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        for (auto& viewer : viewers_) pastDrops_ += viewer->Drops();
        told.swap(viewers_);
        changed_.notify_all();
    }
    for (auto& viewer : told) viewer->End();
    if (supervisor_.joinable()) supervisor_.join();
    DropIngest();
}

ChannelStats ChannelHub::Stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    ChannelStats stats;
    stats.format = format_;
    stats.bytes = bytes_;
    stats.viewers = static_cast<int>(viewers_.size());
    stats.restarts = restarts_;
    stats.drops = pastDrops_;
    for (auto& viewer : viewers_) stats.drops += viewer->Drops();
    stats.running = streaming_;
    return stats;
}

// Each pass takes one step, a stop, a start or a wait, then judges the state anew: the lock is
// given up during feed calls and events, so the flags may have changed.
void ChannelHub::Supervise() {
    std::unique_lock<std::mutex> lock(mutex_);
    bool recovering = false;  // the last stream was lost, viewers wait for it
    auto emit = [&](const char* event) {
        lock.unlock();
        Emit(event);
        lock.lock();
    };
    while (true) {
        const auto now = Clock::now();
        if (streaming_ && (lost_ || refused_ || closing_ || (viewers_.empty() && now >= lingerUntil_))) {
            const bool lost = lost_ && !refused_ && !closing_;
            streaming_ = false;
            lost_ = false;
            ++generation_;  // late bytes of this stream are ignored
            caps_.clear();
            gop_.clear();
            gopBytes_ = 0;
            // Released because a callback still running on the feed's or the parser's thread may
            // need mutex_ to finish.
            lock.unlock();
            feed_.stop();
            DropIngest();
            lock.lock();
            if (lost) {
                ++restarts_;
                for (auto& viewer : viewers_) viewer->Resync();
                nextStart_ = Clock::now() + backoff_;
                Log("stream lost; restarting in " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(backoff_).count()) +
                    " ms while " + std::to_string(viewers_.size()) + " viewer(s) wait");
                // With the default options the waits run 250, 500, 1000, 2000, 4000 and then 8000
                // ms; OnUnit sets them back to 250 once a stream yields caps.
                backoff_ = std::min<Clock::duration>(backoff_ * 2, options_.restartMax);
                recovering = true;
                emit("stream_lost");
            } else {
                Log("stream stopped");
                recovering = false;
                emit("stream_stopped");
            }
            continue;
        }
        if (closing_ || (!streaming_ && (viewers_.empty() || refused_))) break;
        if (!streaming_ && !viewers_.empty() && now >= nextStart_) {
            // Numbered before the start, because data or a loss may arrive before start returns; a
            // loss in that time stays in lost_ and is handled on the next pass.
            const uint64_t generation = ++generation_;
            lost_ = false;
            lock.unlock();
            const int32_t result = feed_.start(
                [this, generation](const uint8_t* data, size_t length) { OnData(generation, data, length); },
                [this, generation] { OnLost(generation); });
            lock.lock();
            if (result == 0) {
                streaming_ = true;
                startFailed_ = false;
                Log(recovering ? "stream restored" : "stream started");
                emit(recovering ? "stream_restored" : "stream_started");
                recovering = false;
            } else {
                startResult_ = result;
                startFailed_ = true;
                nextStart_ = Clock::now() + backoff_;
                Log("the recorder did not start the stream (result " + std::to_string(result) + "); retrying in " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(backoff_).count()) + " ms");
                backoff_ = std::min<Clock::duration>(backoff_ * 2, options_.restartMax);
                changed_.notify_all();
            }
            continue;
        }
        if (streaming_ && viewers_.empty())
            changed_.wait_until(lock, lingerUntil_);
        else if (!streaming_)
            changed_.wait_until(lock, nextStart_);
        else
            changed_.wait_for(lock, std::chrono::seconds(1));
    }
    // Still under the lock: AddViewer either finds this thread running and wakes it, or sees false
    // and starts a new one.
    supervising_ = false;
}

void ChannelHub::OnLost(uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) return;
    lost_ = true;
    changed_.notify_all();
}

void ChannelHub::OnData(uint64_t generation, const uint8_t* data, size_t length) {
    if (generation != generation_) return;
    bytes_ += length;
    std::lock_guard<std::mutex> lock(ingestMutex_);
    if (ingestGeneration_ != generation) {
        ingest_.reset();
        probe_.clear();
        ingestGeneration_ = generation;
        probeSince_ = Clock::now();
        backlogLogged_ = false;
    }
    if (ingest_) {
        if (!ingest_->Push(data, length) && !backlogLogged_) {
            backlogLogged_ = true;
            Log("the parser is not keeping up; dropping the recorder's bytes");
        }
        return;
    }
    if (refusedGeneration_ == generation) return;
    probe_.insert(probe_.end(), data, data + length);
    if (auto format = DetectFormat(probe_.data(), probe_.size())) {
        auto ingest = std::make_unique<Ingest>(
            *format, [this](GstSample* unit) { OnUnit(unit); },
            [this, generation](const std::string& error) { OnIngestError(generation, error); });
        std::string error;
        if (!ingest->Start(&error)) {
            Refuse(generation, "cannot parse its " + format->name + " stream: " + error);
            return;
        }
        {
            std::lock_guard<std::mutex> state(mutex_);
            format_ = format->name;
        }
        Log("stream is " + format->name);
        // The parser gets the probed bytes first, so the start of the stream is not lost.
        ingest->Push(probe_.data(), probe_.size());
        probe_.clear();
        probe_.shrink_to_fit();
        ingest_ = std::move(ingest);
        return;
    }
    // The time limit is tested only as bytes arrive: a silent channel is not refused here.
    if (probe_.size() >= kDetectGiveUpBytes || Clock::now() - probeSince_ >= options_.detectTimeout) {
        Refuse(generation, "format_unknown: type finding recognised none of H.264, H.265, MPEG-PS, MPEG-TS in " +
                               std::to_string(probe_.size()) + " bytes (starting " + HexHead(probe_) +
                               "); its viewers are refused");
        probe_.clear();
    }
}

// Reached from OnData with ingestMutex_ held or from the parser's thread. A stale generation
// leaves the viewers alone; otherwise they are ended outside mutex_, and the supervisor sees
// refused_ and stops the feed.
void ChannelHub::Refuse(uint64_t generation, const std::string& reason) {
    refusedGeneration_ = generation;
    std::vector<std::shared_ptr<Viewer>> told;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_) return;
        refused_ = true;
        refusal_ = reason;
        format_ = "unknown";
        for (auto& viewer : viewers_) pastDrops_ += viewer->Drops();
        told.swap(viewers_);
        changed_.notify_all();
    }
    for (auto& viewer : told) viewer->End();
    Log(reason);
    Emit("format_unknown");
}

void ChannelHub::OnUnit(GstSample* unit) {
    std::lock_guard<std::mutex> lock(mutex_);
    GstCaps* caps = gst_sample_get_caps(unit);
    // caps_ is emptied at each stop, so a restarted stream publishes its caps again even when they
    // equal lastCaps_.
    if (caps && (!lastCaps_ || caps_.empty() || !gst_caps_is_equal(caps, lastCaps_.get()))) {
        // Pictures flow: the next loss is retried quickly again. A stream that
        // dies before its first picture keeps backing off.
        if (caps_.empty()) backoff_ = options_.restartMin;
        lastCaps_.reset(gst_caps_ref(caps));
        gchar* text = gst_caps_to_string(caps);
        caps_ = text;
        g_free(text);
        changed_.notify_all();
    }
    if (GstBuffer* buffer = gst_sample_get_buffer(unit)) {
        const size_t size = gst_buffer_get_size(buffer);
        if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
            gop_.clear();
            gopBytes_ = 0;
        }
        // A group beyond the bound is not kept: its viewers start at the next key frame.
        if (!gop_.empty() || !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
            // With a limit of 1000 bytes, a key frame of 600 and a delta of 300 are kept; another
            // delta of 200 would make 1100, so the group is emptied, and later deltas are skipped
            // until a key frame.
            if (gopBytes_ + size <= gopLimit_) {
                gop_.emplace_back(gst_sample_ref(unit));
                gopBytes_ += size;
            } else {
                gop_.clear();
                gopBytes_ = 0;
            }
        }
    }
    for (auto& viewer : viewers_) viewer->Offer(unit);
}

void ChannelHub::OnIngestError(uint64_t generation, const std::string& error) {
    bool parsed;
    std::string format;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_) return;
        parsed = !caps_.empty();
        format = format_;
        // caps_ shows that this stream did parse, so a restart may help; with none, its viewers
        // are refused.
        if (parsed) {
            lost_ = true;  // a damaged stream: start it afresh
            changed_.notify_all();
        }
    }
    if (parsed) {
        Log("parsing the stream failed (" + error + "); restarting it");
        return;
    }
    // On the parser's own thread: Refuse takes no lock that waits for this thread.
    Refuse(generation, "format_unknown: cannot serve its " + format + " stream (" + error +
                           "); its viewers are refused");
}

// The parser is destroyed at the closing brace, after ingestMutex_ is released, so OnData is not
// held up by it. Generations count from 1, so 0 matches no stream.
void ChannelHub::DropIngest() {
    std::unique_ptr<Ingest> ingest;
    {
        std::lock_guard<std::mutex> lock(ingestMutex_);
        ingest.swap(ingest_);
        probe_.clear();
        ingestGeneration_ = 0;
    }
}

}  // namespace zugw::media
