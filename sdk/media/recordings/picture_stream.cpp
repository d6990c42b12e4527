/*
 * Streams pictures from the device, channel by channel, to a registered callback. PictureStreams
 * checks the channel number and forwards to that channel's Slot, where Begin sends the request,
 * reads the answer and starts the thread. Each Turn makes one receive into the place the
 * PictureRecordReader names, and a completed picture goes to the callback straight from the slot's
 * buffer. Begin copies the callback for the run, so a SetCallback made meanwhile counts only for a
 * later start.
 */
#include "sdk/media/recordings/picture_stream.h"

#include <new>

#include "platform/clock.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/callback_guard.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/recordings/channel_stream.h"
#include "sdk/media/wire/picture_record_reader.h"
#include "sdk/media/wire/record_data_wire.h"
#include "sdk/media/exchange/stream_head.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
// Begin gives this one value for each of its failures, so the caller cannot tell a failed connect
// from a refused request.
constexpr std::int32_t kRefused = -1;
constexpr std::int32_t kPictureKind = 1;
}  // namespace

class PictureStreams::Slot final : public ChannelStream {
public:
    Slot(DeviceBase& device, std::int32_t channel) : ChannelStream(device, channel) {}
    ~Slot() {
        // The thread must end here and not in the base destructor: it writes to buffer_ and calls
        // this class's overrides, and both are gone by then.
        Halt();
        delete[] buffer_;
    }

    void SetCallback(PictureDataCallback callback) {
        ScopedLock hold(&sinkLock_);
        callback_ = callback;
    }

    std::int32_t Begin(std::int32_t mode, ZuUserWord user) {
        // Lives until Begin returns, so outside callbacks two starts on one channel cannot mix
        // their connections.
        ChannelStream::Request request(*this);
        if (request.Ready() != 0) return kRefused;
        if (!buffer_) buffer_ = new (std::nothrow) unsigned char[kPictureBufferSize];
        if (!buffer_) return kRefused;
        ZuSystemTime now{};
        plat::UtcTime(&now);
        unsigned char block[kRequestFrameSize] = {};
        BuildPictureRequest(block, mode, channel_, now);
        // One deadline spans the connect, the send and the answer, so their waits do not add up.
        const plat::Deadline deadline = CallDeadline();
        if (Open(block, deadline) != 0) return kRefused;
        if (ReadPictureAnswer(Socket(), deadline) != 0) {
            CloseSocket();
            return kRefused;
        }
        {
            // SetCallback may run on another thread, hence the lock for the copy. runUser_ needs
            // none, as the thread that reads it has not started yet.
            ScopedLock hold(&sinkLock_);
            user_ = user;
            runCallback_ = callback_;
        }
        runUser_ = user;
        // A new reader for each run, so that a record cut off at the end of the last one leaves no
        // state behind.
        reader_.reset(new (std::nothrow) PictureRecordReader(buffer_, kPictureBufferSize));
        started_ = false;
        if (!reader_ || !thread_.Start()) {
            CloseSocket();
            return kRefused;
        }
        return 0;
    }

private:
    bool Turn(ReceiverThread& thread) override {
        if (!started_) {
            started_ = true;
            Trace("CDevice26::JpegDataRecvRoutine() begins at %d \n", static_cast<int>(plat::TickMs()));
            // Without a callback the run ends at its first turn, and Call does nothing. The
            // application sees the null, zero-length call only when the socket has already gone.
            if (!runCallback_ || Socket() == plat::kInvalidSocket) {
                Call(nullptr, 0);
                return false;
            }
        }
        // The reader picks the size and place of each receive; n comes back as the bytes that
        // arrived, and Got moves the reader on by that many.
        std::int32_t n = static_cast<std::int32_t>(reader_->Want());
        unsigned char* at = reader_->Next();
        if (!Tcp_Recv(Socket(), at, &n)) return !thread.StopAsked();  // pictures may be far apart
        if (thread.StopAsked()) return false;
        if (n == 0) return false;  // the recorder closed the stream
        switch (reader_->Got(static_cast<std::size_t>(n))) {
        case PictureRecordReader::Event::More:
            break;
        // A bad head or a skipped picture only leaves a trace: the run goes on with the next
        // receive.
        case PictureRecordReader::Event::BadHead:
            Trace("read video head error! nSize:%d \n", static_cast<int>(kPictureHeadSize));
            break;
        case PictureRecordReader::Event::Skipped:
            Trace("picture of %u bytes does not fit the buffer\n", reader_->Length());
            break;
        case PictureRecordReader::Event::Picture: {
            const std::uint32_t before = plat::TickMs();
            // Later turns fill the same buffer again, so the application must copy what it wants
            // to keep before its callback returns.
            Call(buffer_, static_cast<std::int32_t>(reader_->Length()));
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x00000010 gives 32 ms.
            const std::uint32_t used = plat::TickMs() - before;
            if (used >= 1) Trace("slot %p channel %d CBUseTime %u\n", static_cast<void*>(this), channel_, used);
            break;
        }
        }
        return true;
    }

    void ReportEnd() override { Finish(); }
    void Stopped() override { Finish(); }

    // Ends the run without a call to the application, whether the stream closed or a stop was
    // asked.
    void Finish() {
        CloseSocket();
        ScopedLock hold(&sinkLock_);
        // A registration lasts for one run and must be renewed before the next start. A different
        // callback set during the run is kept, since it no longer equals runCallback_.
        if (callback_ == runCallback_) callback_ = nullptr;
        user_ = 0;
    }

    void Call(unsigned char* data, std::int32_t length) {
        if (!runCallback_) return;
        CallApplication(runCallback_, static_cast<DeviceHandle>(&device_), data, length, kPictureKind, runUser_,
                        channel_);
    }

    plat::CriticalSection sinkLock_;
    PictureDataCallback callback_ = nullptr;
    ZuUserWord user_ = 0;
    PictureDataCallback runCallback_ = nullptr;
    ZuUserWord runUser_ = 0;
    bool started_ = false;
    unsigned char* buffer_ = nullptr;
    std::unique_ptr<PictureRecordReader> reader_;
};

PictureStreams::PictureStreams(DeviceBase& device) {
    // Every slot exists from here on, so the channel check is all that the other methods need
    // before using one.
    for (std::int32_t channel = 0; channel < RECORD_CHANNEL_SLOTS; ++channel)
        slots_[channel].reset(new Slot(device, channel));
}

// Defined here because Slot is a complete type only in this file, and destroying the slots needs
// that.
PictureStreams::~PictureStreams() = default;

std::int32_t PictureStreams::SetCallback(std::int32_t channel, PictureDataCallback callback) {
    if (channel < 0 || channel >= RECORD_CHANNEL_SLOTS) return ERR_INVALID_ARG;
    slots_[channel]->SetCallback(callback);
    return 0;
}

std::int32_t PictureStreams::StartPictures(std::int32_t channel, std::int32_t mode, ZuUserWord user) {
    if (channel < 0 || channel >= RECORD_CHANNEL_SLOTS) return ERR_INVALID_ARG;
    return slots_[channel]->Begin(mode, user);
}

}  // namespace zu
