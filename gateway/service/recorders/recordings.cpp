/*
 * Lists a day's recordings, hands over one file's bytes as they arrive, and writes a channel's
 * stream between two times into a file. Library callbacks deliver the data in both transfers, and
 * a mutex with a condition variable passes it or its state to the calling side. A download goes
 * through Begin, WaitForStart and Read until the end, after which Complete tells whether the
 * recorder closed it properly. RecordByTime instead blocks until its stream ends, stalls or grows
 * too large, and busyChannels admits one such call per recorder and channel.
 */
#include "recorders/recordings.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

namespace zugw {

namespace {

// Reads the word byte by byte, most significant first, so the result does not depend on the host's
// byte order: bytes 00 00 01 02 give 258.
std::uint32_t FromNetwork(std::uint32_t w) {
    const auto* p = reinterpret_cast<const unsigned char*>(&w);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// One record stream per channel of a recorder at a time (the library stops
// a running one when another is asked for).
std::mutex busyLock;
std::set<std::pair<const Recorder*, int>> busyChannels;

}  // namespace

// The end of a file named chCC_YYYYMMDD_HHMMSS-HHMMSS.ext, the form that
// carries it; empty for other names.
std::string EndFromName(const std::string& name, const Day& day) {
    // The length is tested first, so the fixed positions after it lie inside the name.
    if (name.size() < 26 || name.compare(0, 2, "ch") != 0 || name[4] != '_' || name[13] != '_' || name[20] != '-')
        return std::string();
    DateTime t;
    t.day = day;
    // Only the end time is taken from the name, the date from day: ch01_20240131_101500-103000.mp4
    // gives "10", "30" and "00" from positions 21, 23 and 25. ParseDateTime rejects what is not a
    // time.
    if (!ParseDateTime(FormatDay(day) + "T" + name.substr(21, 2) + ":" + name.substr(23, 2) + ":" + name.substr(25, 2), &t))
        return std::string();
    return FormatDateTime(t);
}

// Letters, digits, dot, underscore and hyphen are let through, so no slash or space can occur, and
// a leading dot rules out "..".
bool ValidRecordingName(const std::string& name) {
    if (name.empty() || name.size() > 127 || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

ZuResult SearchRecordings(Recorder& r, const Day& day, int channel, std::vector<RecordingInfo>* out) {
    std::tm start{}, end{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    start.tm_year = day.year - 1900;
    start.tm_mon = day.month - 1;
    start.tm_mday = day.day;
    end = start;
    end.tm_hour = 23;
    end.tm_min = 59;
    end.tm_sec = 59;
    // One bit per channel: channel 3 gives 8, and a negative channel gives 0 for all of them. The
    // shift needs a channel below 32.
    const std::int32_t mask = channel < 0 ? 0 : static_cast<std::int32_t>(1u << channel);
    out->clear();
    return r.Call("SearchAVFileList", [&](DeviceHandle d) {
        RecordFileResult found{};
        const ZuResult rc = ZU_DVR_NET_SearchAVFileList(d, mask, &start, &end, nullptr, 0, 0, &found);
        if (rc != 0) return rc;
        // The records live in the device until its next search: copy them
        // while the device is held.
        for (std::int32_t i = 0; i < found.count && found.records; ++i) {
            const RecordFileInfo& f = found.records[i];
            RecordingInfo info;
            // The name may fill its array without a terminating zero, so the scan also stops at
            // the array's end.
            size_t n = 0;
            while (n < sizeof f.fileName && f.fileName[n]) ++n;
            info.name.assign(f.fileName, n);
            info.words = {FromNetwork(f.word1), FromNetwork(f.word2), FromNetwork(f.word3), FromNetwork(f.word4)};
            // A second word outside the channel range is not taken as a channel; the requested one
            // stands in, which is -1 when all were asked for.
            info.channel = info.words[1] < RECORD_CHANNEL_SLOTS ? static_cast<int>(info.words[1]) : channel;
            // A day has 86400 seconds, so a larger word cannot be a start second and start stays
            // empty.
            if (info.words[2] < 86400) info.start = FormatDayTime(day, info.words[2]);
            info.size = info.words[3];
            info.end = EndFromName(info.name, day);
            // Filters once more by the channel found in the record, whatever the mask let through.
            if (channel >= 0 && info.channel != channel) continue;
            out->push_back(std::move(info));
        }
        return 0;
    });
}

// ---- one file's download -------------------------------------------------

RecordingDownload::~RecordingDownload() {
    {
        // Set under the lock so that a callback cannot miss it between testing its condition and
        // going to sleep. The lock is released before the task is ended, because a waiting
        // callback needs it to leave OnBlock.
        std::lock_guard<std::mutex> l(lock_);
        cancelled_ = true;
    }
    changed_.notify_all();  // a callback waiting for room gives up
    if (task_) ZU_DVR_NET_EndDownloadTask(task_);
}

// Sorts calls by length: a positive one with data is queued, zero marks a proper close, and
// anything else ends the download. The zero-length call does not end Read's wait; ended_ does.
void ZU_STDCALL RecordingDownload::OnBlock(ZuUserWord user, DownloadBlock* block) {
    auto* self = reinterpret_cast<RecordingDownload*>(user);
    std::unique_lock<std::mutex> l(self->lock_);
    if (block->length > 0 && block->data) {
        if (!self->started_) {
            self->started_ = true;
            self->announced_ = block->totalLength;
        }
        // The task's own thread waits for the reader: a slow client slows
        // the download instead of filling memory.
        self->changed_.wait(l, [self] { return self->cancelled_ || self->buffered_ < kBufferBytes; });
        if (self->cancelled_) return;
        // Room is tested before the block is added, so the buffer may pass kBufferBytes by up to
        // one block.
        self->blocks_.emplace_back(reinterpret_cast<const char*>(block->data), static_cast<size_t>(block->length));
        self->buffered_ += static_cast<size_t>(block->length);
    } else if (block->length == 0) {
        self->closed_ = true;
    } else {
        self->ended_ = true;
    }
    self->changed_.notify_all();
}

std::unique_ptr<RecordingDownload> RecordingDownload::Begin(Recorder& r, const std::string& name,
                                                            const std::array<std::int32_t, 4>& words, ZuResult* rc) {
    // Created before the task because the callback gets its address, which stays the same when the
    // pointer is returned. If the task does not start, task_ is null and the destructor has
    // nothing to end.
    std::unique_ptr<RecordingDownload> d(new RecordingDownload());
    *rc = r.Call("BeginDownloadTask", [&](DeviceHandle device) {
        d->task_ = ZU_DVR_NET_BeginDownloadTask(device, name.c_str(), words[0], words[1], words[2], words[3],
                                                &RecordingDownload::OnBlock, reinterpret_cast<ZuUserWord>(d.get()));
        return d->task_ ? 0 : ERR_NO_RESOURCES;
    });
    if (*rc != 0) return nullptr;
    return d;
}

bool RecordingDownload::WaitForStart(std::chrono::milliseconds wait, std::int64_t* announced) {
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait_for(l, wait, [this] { return started_ || ended_; });
    *announced = announced_;
    // Also false when the wait runs out, with announced 0. A download that has started and already
    // ended still counts as started, so its queued blocks can be read.
    return started_;
}

bool RecordingDownload::Read(std::string* chunk, std::chrono::milliseconds wait, bool* timedOut) {
    std::unique_lock<std::mutex> l(lock_);
    *timedOut = !changed_.wait_for(l, wait, [this] { return !blocks_.empty() || ended_; });
    // Queued blocks are handed out before the end is reported, even once ended_ is set. False with
    // timedOut unset therefore means that nothing more will come.
    if (blocks_.empty()) return false;
    *chunk = std::move(blocks_.front());
    blocks_.pop_front();
    buffered_ -= chunk->size();
    // Wakes a callback that waits for room in the buffer.
    changed_.notify_all();
    return true;
}

bool RecordingDownload::Complete() const {
    std::lock_guard<std::mutex> l(lock_);
    return closed_;
}

// ---- record data by time ------------------------------------------------

namespace {

// Shared by OnRecordData and the waiting RecordByTime; lock guards the counters and flags while
// the stream runs.
struct RecordSink {
    std::FILE* file = nullptr;
    std::uint64_t maxBytes = 0, written = 0;
    std::mutex lock;
    std::condition_variable changed;
    bool done = false, failed = false, over = false;
    std::int32_t status = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

void ZU_STDCALL OnRecordData(int32_t, unsigned char* data, int32_t countOrStatus, ZuUserWord user) {
    auto* s = reinterpret_cast<RecordSink*>(user);
    std::lock_guard<std::mutex> l(s->lock);
    if (!data) {
        s->done = true;
        s->status = countOrStatus;
    } else if (countOrStatus > 0 && !s->over && !s->failed) {
        // A block that would pass the limit is dropped whole: with maxBytes 1000 and 900 written,
        // a block of 200 sets over and the file keeps 900 bytes.
        if (s->written + static_cast<std::uint64_t>(countOrStatus) > s->maxBytes) s->over = true;
        else if (std::fwrite(data, 1, static_cast<size_t>(countOrStatus), s->file) != static_cast<size_t>(countOrStatus))
            s->failed = true;
        else s->written += static_cast<std::uint64_t>(countOrStatus);
        s->last = std::chrono::steady_clock::now();
    }
    s->changed.notify_all();
}

}  // namespace

ZuResult RecordByTime(Recorder& r, int channel, const DateTime& from, const DateTime& to, const std::string& path,
                      std::uint64_t maxBytes, std::uint64_t* written, std::string* error) {
    const auto key = std::make_pair(static_cast<const Recorder*>(&r), channel);
    {
        std::lock_guard<std::mutex> l(busyLock);
        if (!busyChannels.insert(key).second) {
            *error = "a recording of this channel is being read already";
            return ERR_BUSY;
        }
    }
    // Frees the channel on every return path below.
    struct Release {
        std::pair<const Recorder*, int> key;
        ~Release() {
            std::lock_guard<std::mutex> l(busyLock);
            busyChannels.erase(key);
        }
    } release{key};

    RecordSink sink;
    sink.maxBytes = maxBytes;
    if (!(sink.file = std::fopen(path.c_str(), "wb"))) {
        *error = "cannot write a work file";
        return ERR_NO_RESOURCES;
    }
    const ZuSystemTime start = ToSystemTime(from), end = ToSystemTime(to);
    const auto stall = std::chrono::seconds(15);
    ZuResult rc = r.Call("GetRecordDataByTime", [&](DeviceHandle d) {
        // Set before the stream is requested, so that its first data already finds the callback.
        ZU_DVR_NET_SetRecordDataCallBack(d, channel, &OnRecordData, reinterpret_cast<ZuUserWord>(&sink));
        ZuResult started = ZU_DVR_NET_GetRecordDataByTime(d, channel, start, end);
        if (started != 0) return started;
        {
            std::unique_lock<std::mutex> l(sink.lock);
            // The stall time runs from the last data, not from the start, so a slow but steady
            // stream may take as long as it needs. Waking every 500 ms lets the clock be checked
            // when no callback comes.
            while (!sink.done && !sink.over && !sink.failed && std::chrono::steady_clock::now() - sink.last < stall)
                sink.changed.wait_for(l, std::chrono::milliseconds(500));
        }
        ZU_DVR_NET_StopRecordData(d, channel);  // no call follows once it returns
        return 0;
    });
    // Closed only after the stream was stopped, since the callback writes to this file. After a
    // failure the file stays at path with what was written.
    std::fclose(sink.file);
    *written = sink.written;
    if (rc != 0) {
        *error = "the recorder did not send the recording";
        return rc;
    }
    if (sink.failed) {
        *error = "cannot write a work file";
        return ERR_NO_RESOURCES;
    }
    if (sink.over) {
        *error = "the recording is larger than the gateway's limit";
        return ERR_NO_RESOURCES;
    }
    if (!sink.done || sink.status != 0) {
        *error = sink.done && sink.status == 1 ? "no connection to the recorder"
                                               : "the recorder stopped sending before the end";
        return ERR_RECEIVE;
    }
    return 0;
}

}  // namespace zugw
