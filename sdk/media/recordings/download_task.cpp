#include "sdk/media/recordings/download_task.h"

#include <cstring>
#include <new>

#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/callback_guard.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/media/wire/download_wire.h"
#include "sdk/media/exchange/stream_head.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::uint32_t kPauseMs = 10;
constexpr int kMaxFailures = 3;
constexpr std::int32_t kEnded = -1;
constexpr std::int32_t kEndedTotal = -3;

// The owner of every task's thread: a task ending a task from inside a
// callback never waits for a thread that may be waiting for it.
const char kTaskOwner = 0;

// Tasks ended from inside a callback, waiting for their threads to return.
DeferredReap& Ended() {
    static DeferredReap list(&kTaskOwner);
    return list;
}
}  // namespace

DownloadTask::DownloadTask() : thread_(*this, &kTaskOwner) {}

DownloadTask::~DownloadTask() {
    thread_.Stop();
    CloseSocket();
}

DownloadTask* DownloadTask::Begin(const DeviceBase& device, const char* name, std::int32_t word1, std::int32_t word2,
                                  std::int32_t word3, std::int32_t word4, FileDataCallback callback, ZuUserWord user) {
    Ended().Reap(false);
    // The task's own field holds 259 characters, but the request only 127:
    // a longer name could not be asked for without cutting it.
    if (!name || std::strlen(name) >= kNameField || !DownloadNameFits(name)) return nullptr;
    const DevSocket* control = device.ControlSocket();
    if (!control) return nullptr;
    DownloadTask* task = new (std::nothrow) DownloadTask();
    if (!task) return nullptr;
    std::memcpy(task->address_, control->Address(), sizeof task->address_);
    task->address_[sizeof task->address_ - 1] = 0;
    task->port_ = control->Port();
    std::memcpy(task->name_, name, std::strlen(name) + 1);
    const std::int32_t words[] = {word1, word2, word3, word4};
    std::memcpy(task->words_, words, sizeof words);
    task->callback_.store(callback);
    task->user_ = user;
    if (!task->thread_.Start()) {
        delete task;
        return nullptr;
    }
    return task;
}

ZuResult DownloadTask::End(DownloadTask* task) {
    if (!task) return ERR_INVALID_ARG;
    if (task->thread_.Stop(kEndWaitMs) == ReceiverThread::Stopped::Deferred) {
        // Inside a task's callback: its thread returns after this call does.
        task->callback_.store(nullptr);
        Ended().Keep(task);
        return 0;
    }
    task->callback_.store(nullptr);
    delete task;
    Ended().Reap(false);
    return 0;
}

bool DownloadTask::Open() {
    // The connect, the request and the head within one call's bound; the
    // data's reads after it keep only their own waits.
    const plat::Deadline deadline = CallDeadline();
    plat::SocketHandle s = Tcp_Connect(address_, port_, deadline);
    if (s == plat::kInvalidSocket) return false;
    socket_.store(s);
    unsigned char block[kRequestFrameSize] = {};
    if (!BuildDownloadRequest(block, name_, words_[0], words_[1], words_[2], words_[3]) ||
        !Tcp_Send(s, block, static_cast<std::int32_t>(sizeof block), deadline))
        return false;
    if (!ReadTaskHead(s, &totalLength_, deadline)) return false;
    Trace("[NET]Ready to receive the data \n");
    return true;
}

bool DownloadTask::Turn(ReceiverThread& thread) {
    if (!opened_) {
        opened_ = true;
        return Open();
    }
    std::int32_t n = kReadSize;
    const bool ok = Tcp_Recv(socket_.load(), buffer_, &n);
    if (thread.StopAsked()) return false;
    if (!ok) return ++failures_ <= kMaxFailures && thread.Pause(kPauseMs);
    if (n == 0) {
        Deliver(0, 0, nullptr);
        return false;
    }
    Deliver(n, static_cast<std::int32_t>(totalLength_), buffer_);
    return thread.Pause(kPauseMs);
}

void DownloadTask::ReportEnd() {
    Trace("[NET] Data receive done \n");
    Deliver(kEnded, kEndedTotal, nullptr);
    CloseSocket();
}

void DownloadTask::Wake() {
    plat::SocketHandle s = socket_.load();
    if (s != plat::kInvalidSocket) plat::ShutdownBoth(s);
}

void DownloadTask::CloseSocket() { Tcp_Close(socket_.exchange(plat::kInvalidSocket)); }

void DownloadTask::Deliver(std::int32_t length, std::int32_t totalLength, unsigned char* data) {
    FileDataCallback callback = callback_.load();
    if (!callback) return;
    DownloadBlock block{length, totalLength, data};
    CallApplication(callback, user_, &block);
}

void* BeginDownloadTask(DeviceBase& device, const char* fileName, std::int32_t word1, std::int32_t word2,
                        std::int32_t word3, std::int32_t word4, FileDataCallback callback, ZuUserWord user) {
    return DownloadTask::Begin(device, fileName, word1, word2, word3, word4, callback, user);
}

ZuResult EndDownloadTask(void* task) { return DownloadTask::End(static_cast<DownloadTask*>(task)); }

}  // namespace zu
