/*
 * Fetches a file over the device's download connection and passes it on in blocks. StartClip sends
 * the request, reads the answer's head and starts the thread, whose Turn hands each received chunk
 * to the callback through Deliver. When the thread ends, Finish closes the connection and delivers
 * the end block. sinkLock_ guards the callback and its user word, while startLock_ keeps a start
 * and a stop from other threads apart.
 */
#include "sdk/media/recordings/download.h"

#include <cstring>
#include <new>

#include "platform/thread.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/callback_guard.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/wire/download_wire.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr int kEmptyAnswerReads = 3;
constexpr std::int32_t kEnded = -1;
constexpr std::int32_t kEndedTotal = -3;
}  // namespace

DeviceDownload::DeviceDownload(DeviceBase& device, DevSocket& connection)
    : device_(device), connection_(connection), thread_(*this, static_cast<const void*>(&device)) {}

DeviceDownload::~DeviceDownload() {
    thread_.Stop();
    delete[] buffer_;
}

std::int32_t DeviceDownload::SetCallback(ZuUserWord user, FileDataCallback callback) {
    ScopedLock hold(&sinkLock_);
    user_ = user;
    callback_ = callback;
    return 0;
}

std::int32_t DeviceDownload::StartClip(const char* name, std::int32_t word1, std::int32_t word2, std::int32_t word3,
                                   std::int32_t word4) {
    Trace("---------------------------------StartDownload1\n");
    unsigned char block[kRequestFrameSize] = {};
    if (!BuildDownloadRequest(block, name, word1, word2, word3, word4)) return ERR_INVALID_ARG;
    // callingThread_ is set only while Deliver runs the callback, so this holds just for a call
    // made on the download thread itself. Taking startLock_ there could deadlock, as its holder
    // may be waiting for this very thread.
    const bool fromOwnCallback = callingThread_.load() == plat::CurrentThreadId();
    // Inside the download's own callback its thread is not reading: the
    // connection can be renewed under it, and it goes on with the new one.
    ScopedLock hold(fromOwnCallback ? nullptr : &startLock_);
    if (!fromOwnCallback && thread_.Held()) {
        // A running download ends first (with its final block), so that no
        // thread reads the new answer's head as file data.
        if (thread_.Stop() == ReceiverThread::Stopped::Deferred) return ERR_BUSY;
    }
    const std::int32_t r = Ask(block);
    if (r != 0) return r;
    Trace("---------------------------------StartDownload4\n");
    const RespHead head = ReadRespHead(block);
    // Stored before the thread starts, so that the first block already carries the total. After a
    // restart from the callback, the running thread reads the new total at its next block.
    totalLength_.store(DownloadTotalLength(block, head.packSize));
    if (head.errorcode != 0) {
        connection_.Close();
        return head.errorcode;
    }
    Trace("---------------------------------StartDownload5\n");
    // A restart from the callback skips this part: the thread keeps its buffer, and emptyReads_
    // and lastData_ carry on from the earlier file.
    if (!fromOwnCallback) {
        // Allocated once and kept until the destructor, because the end block may still point into
        // it.
        if (!buffer_) buffer_ = new (std::nothrow) unsigned char[RECV_BUFFER_SIZE];
        emptyReads_ = 0;
        lastData_ = nullptr;
        if (!buffer_ || !thread_.Start()) {
            connection_.Close();
            return ERR_THREAD_START;
        }
    }
    Trace("---------------------------------StartDownload6\n");
    return 0;
}

std::int32_t DeviceDownload::Ask(unsigned char* block) {
    // Closing first drops whatever is left of an earlier file, which would otherwise be read as
    // the new answer.
    connection_.Close();
    // The request and its answer within one call's bound; the thread's reads
    // after it keep only their own waits.
    connection_.SetDeadline(CallDeadline());
    const std::int32_t r = Exchange(block);
    connection_.SetDeadline(plat::Deadline::Never());
    if (r != 0) connection_.Close();
    return r;
}

std::int32_t DeviceDownload::Exchange(unsigned char* block) {
    if (!connection_.Connect()) return ERR_CONNECT;
    Trace("---------------------------------StartDownload2\n");
    if (!connection_.SendAll(block, static_cast<std::int32_t>(kRequestFrameSize))) return ERR_CONNECT;
    Trace("---------------------------------StartDownload3\n");
    // The block serves for both directions; clearing it keeps request bytes from standing in for
    // answer fields that never arrived.
    std::memset(block, 0, kRequestFrameSize);
    ResponseReader reader(block, kDownloadAnswerLimit, false);
    const std::int32_t r = ReadResponse(connection_, reader, ReadRule{kAnswerWaitSeconds, kEmptyAnswerReads});
    if (r != 0 && reader.HeadIn() && reader.Head().packSize > kDownloadAnswerLimit)
        Trace("DownLoad read data error revlen=%d revSize=%d\n", static_cast<int>(reader.Received()),
              static_cast<int>(reader.Head().packSize - reader.Received()));
    return r;
}

std::int32_t DeviceDownload::Stop() {
    Trace("---------------------------------StopDownload\n");
    if (device_.InOwnCallback()) {
        thread_.Stop();  // asks only; the thread ends once the callback returns
        return 0;
    }
    ScopedLock hold(&startLock_);
    thread_.Stop();
    return 0;
}

bool DeviceDownload::Turn(ReceiverThread& thread) {
    // n goes in as the room in the buffer and comes back as the number of bytes received.
    std::int32_t n = RECV_BUFFER_SIZE;
    if (!connection_.Receive(buffer_, &n, kReadWaitSeconds)) return false;
    // A chunk that arrives after a stop was asked is dropped; the callback then gets only the end
    // block.
    if (thread.StopAsked()) return false;
    if (n == 0) {
        Trace("--------------------DownThreadErr=%d\n", emptyReads_);
        // Counts over the whole run, as data does not reset it: the first three empty reads return
        // true, and the fourth makes the count 4 and ends the thread.
        return ++emptyReads_ < kEmptyReadsToEnd;
    }
    lastData_ = buffer_;
    Deliver(n, totalLength_.load(), buffer_);
    return true;
}

void DeviceDownload::Wake() { connection_.Interrupt(); }

// Serves both ways the thread can end, on its own or by a stop. The data pointer is that of the
// last block, or null if the run delivered none.
void DeviceDownload::Finish() {
    connection_.Close();
    Deliver(kEnded, kEndedTotal, lastData_);
}

void DeviceDownload::Deliver(std::int32_t length, std::int32_t totalLength, unsigned char* data) {
    FileDataCallback callback;
    ZuUserWord user;
    {
        // The pair is copied under the lock and called without it, so a SetCallback on another
        // thread need not wait for a slow callback and can never mix an old user word with a new
        // function.
        ScopedLock hold(&sinkLock_);
        callback = callback_;
        user = user_;
    }
    if (!callback) return;
    DownloadBlock block{length, totalLength, data};
    callingThread_.store(plat::CurrentThreadId());
    CallApplication(callback, user, &block);
    callingThread_.store(0);
}

}  // namespace zu
