// A recorder's recordings: the day's list, a file's bytes as they arrive
// (with the size the recorder announced), and a channel's recorded stream
// between two times into a file.
#pragma once
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recorders/clock_text.h"
#include "recorders/recorder.h"

namespace zugw {

struct RecordingInfo {
    std::string name;
    // The record's four words in host order.  Their meaning is the
    // recorder's; zudvr-sim's (and the recorders' it stands for): kind,
    // channel, start second of the day, size in bytes.
    std::array<std::uint32_t, 4> words{};
    int channel = -1;
    std::string start;  // empty when the words give none
    std::string end;    // empty when the name does not carry it
    std::uint64_t size = 0;
};

// A recording name as the recorders write them: what may go to a recorder
// in a download request (never a path).
bool ValidRecordingName(const std::string& name);

// channel -1: every channel.
ZuResult SearchRecordings(Recorder& r, const Day& day, int channel, std::vector<RecordingInfo>* out);

// One file's bytes from a download task of its own, handed over through a
// bounded buffer (the task waits while the reader is behind).
class RecordingDownload {
public:
    ~RecordingDownload();  // ends the task
    static std::unique_ptr<RecordingDownload> Begin(Recorder& r, const std::string& name,
                                                    const std::array<std::int32_t, 4>& words, ZuResult* rc);

    // Until the first block (true, with the announced size) or the end
    // (false: the recorder refused the file or could not be reached).
    bool WaitForStart(std::chrono::milliseconds wait, std::int64_t* announced);
    // The next bytes; false at the end, or when nothing came within wait
    // (timedOut).
    bool Read(std::string* chunk, std::chrono::milliseconds wait, bool* timedOut);
    bool Complete() const;  // the recorder closed after sending its data

private:
    RecordingDownload() = default;
    static void ZU_STDCALL OnBlock(ZuUserWord user, DownloadBlock* block);

    static constexpr size_t kBufferBytes = 4u << 20;
    void* task_ = nullptr;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> blocks_;
    size_t buffered_ = 0;
    bool started_ = false, closed_ = false, ended_ = false, cancelled_ = false;
    std::int64_t announced_ = 0;
};

// The channel's recording from..to (one day) into path.  Bounded: nothing
// for stallMs, or more than maxBytes, ends it.
ZuResult RecordByTime(Recorder& r, int channel, const DateTime& from, const DateTime& to, const std::string& path,
                      std::uint64_t maxBytes, std::uint64_t* written, std::string* error);

}  // namespace zugw
