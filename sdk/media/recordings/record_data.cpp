/*
 * Runs one recorded stream per channel: Ask sends the request and reads its head on the caller's
 * thread, then the slot's thread takes the bytes that follow turn by turn and passes them to the
 * application. Ask sets every per-request field before it starts the thread, so Turn uses them
 * without a lock. The registration is shared with SetCallback under sinkLock_, and a run works on
 * its own copy of it. Turn ends a run by returning false, with status_ saying which final call, if
 * any, ReportEnd makes before Finish closes the connection.
 */
#include "sdk/media/recordings/record_data.h"

#include <new>

#include "sdk/common/library_settings.h"
#include "sdk/device/callback_guard.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/wire/record_data_wire.h"
#include "sdk/media/exchange/stream_head.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::int32_t kReadSize = 131072;
constexpr int kMaxFailures = 5;
// Final-call statuses.
constexpr std::int32_t kArrived = 0;
constexpr std::int32_t kNoConnection = 1;
constexpr std::int32_t kSilent = 5;
// Never handed to the application: it marks a run that ends without a final call.
constexpr std::int32_t kNoFinalCall = -1;
// The pace after a block, and after a read that brought nothing.
constexpr std::uint32_t kAfterBlockMs[] = {10, 50};
// Two pauses in a row: 10 + 50 = 60 ms after a block, 50 + 50 = 100 ms after a failed read.
constexpr std::uint32_t kAfterSilenceMs[] = {50, 50};
}  // namespace

class RecordStreams::Slot final : public ChannelStream {
public:
    Slot(DeviceBase& device, std::int32_t channel) : ChannelStream(device, channel) {}
    // Halt comes first: Turn reads into buffer_ and uses members that are gone before the base
    // destructor runs.
    ~Slot() {
        Halt();
        delete[] buffer_;
    }

    // Takes effect with the next Ask; a run in progress keeps the pair it copied.
    void SetCallback(RecordDataCallback callback, ZuUserWord user) {
        ScopedLock hold(&sinkLock_);
        callback_ = callback;
        user_ = user;
    }

    std::int32_t Ask(const ZuSystemTime& start, const ZuSystemTime& end) {
        ChannelStream::Request request(*this);
        if (request.Ready() != 0) return request.Ready();
        // Made by the first request and kept for later ones until the slot goes.
        if (!buffer_) buffer_ = new (std::nothrow) unsigned char[kReadSize];
        if (!buffer_) return ERR_NO_RESOURCES;
        unsigned char block[kRequestFrameSize] = {};
        BuildRecordDataRequest(block, channel_, start, end);
        // The request and its head within one call's bound.
        const plat::Deadline deadline = CallDeadline();
        std::int32_t r = Open(block, deadline);
        if (r != 0) return r;
        r = ReadRecordDataHead(Socket(), &totalLength_, deadline);
        // No thread runs yet, so a failure here must close the connection itself.
        if (r != 0) {
            CloseSocket();
            return r;
        }
        received_ = 0;
        failures_ = 0;
        status_ = kNoFinalCall;
        {
            ScopedLock hold(&sinkLock_);
            runCallback_ = callback_;
            runUser_ = user_;
        }
        started_ = false;
        if (!thread_.Start()) {
            CloseSocket();
            return ERR_THREAD_START;
        }
        return 0;
    }

private:
    bool Turn(ReceiverThread& thread) override {
        if (!started_) {
            started_ = true;
            // Without a callback the run ends silently, as status_ still holds kNoFinalCall.
            if (!runCallback_) return false;
            if (Socket() == plat::kInvalidSocket) {
                status_ = kNoConnection;
                return false;
            }
        }
        std::int32_t n = kReadSize;
        const bool ok = Tcp_Recv(Socket(), buffer_, &n);
        // A block that arrived while a stop was asked is dropped, not delivered.
        if (thread.StopAsked()) return false;
        if (ok) {
            received_ += static_cast<std::uint32_t>(n);
            Call(buffer_, n);
            failures_ = 0;
            // Checked after the call, so the last block goes out whole. With 300000 announced and
            // reads of 131072, 131072 and 37856 bytes, the third ends the run.
            if (received_ >= totalLength_) {
                status_ = kArrived;
                return false;
            }
            return thread.Pause(kAfterBlockMs[0]) && thread.Pause(kAfterBlockMs[1]);
        }
        // Counts failures in a row, since a successful read sets it back to 0; the fifth ends the
        // run without a further pause.
        if (++failures_ >= kMaxFailures) {
            status_ = kSilent;
            return false;
        }
        return thread.Pause(kAfterSilenceMs[0]) && thread.Pause(kAfterSilenceMs[1]);
    }

    void ReportEnd() override {
        if (status_ != kNoFinalCall) Call(nullptr, status_);
        Finish();
    }
    void Stopped() override { Finish(); }

    // The stream's end: its connection goes, and its callback with it (one
    // registered meanwhile for the next request stays).
    void Finish() {
        CloseSocket();
        ScopedLock hold(&sinkLock_);
        if (callback_ == runCallback_ && user_ == runUser_) {
            callback_ = nullptr;
            user_ = 0;
        }
    }

    // countOrStatus is a byte count when data is set and a final status when data is null.
    void Call(unsigned char* data, std::int32_t countOrStatus) {
        if (!runCallback_) return;
        CallApplication(runCallback_, channel_, data, countOrStatus, runUser_);
    }

    plat::CriticalSection sinkLock_;
    RecordDataCallback callback_ = nullptr;
    ZuUserWord user_ = 0;
    // Per request.
    RecordDataCallback runCallback_ = nullptr;
    ZuUserWord runUser_ = 0;
    std::uint32_t totalLength_ = 0;
    std::uint32_t received_ = 0;
    int failures_ = 0;
    std::int32_t status_ = kNoFinalCall;
    bool started_ = false;
    unsigned char* buffer_ = nullptr;
};

RecordStreams::RecordStreams(DeviceBase& device) {
    for (std::int32_t channel = 0; channel < RECORD_CHANNEL_SLOTS; ++channel)
        slots_[channel].reset(new Slot(device, channel));
}

// Defined here because unique_ptr can only delete Slot where the class is complete.
RecordStreams::~RecordStreams() = default;

std::int32_t RecordStreams::SetCallback(std::int32_t channel, RecordDataCallback callback, ZuUserWord user) {
    slots_[channel]->SetCallback(callback, user);
    return 0;
}

std::int32_t RecordStreams::Request(std::int32_t channel, const ZuSystemTime& start, const ZuSystemTime& end) {
    return slots_[channel]->Ask(start, end);
}

std::int32_t RecordStreams::Stop(std::int32_t channel) {
    slots_[channel]->Stop();
    return 0;
}

}  // namespace zu
