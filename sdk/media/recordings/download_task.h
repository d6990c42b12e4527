// Download tasks: any number at once, each with its own connection, thread
// and callback, independent of the device once made.  A task's blocks come
// in the order {data...}, {0, 0, null} when the recorder closed, then
// {-1, -3, null}; a task ended by the application gets no further call.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ZuDvrNet.h"
#include "platform/net.h"
#include "sdk/device/deferred_reap.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/receiver_thread.h"

namespace zu {

class DeviceBase;

class DownloadTask final : private ReceiverThread::Body, public DeferredReap::Entry {
public:
    static constexpr std::size_t kNameField = 260;  // 259 characters and the terminator
    static constexpr std::int32_t kReadSize = 10240;
    static constexpr std::uint32_t kEndWaitMs = 2000;

    // The task for the file, its thread running; null when the name is too
    // long for the request, the device has no address, or no memory or
    // thread can be had.
    static DownloadTask* Begin(const DeviceBase& device, const char* name, std::int32_t word1, std::int32_t word2,
                               std::int32_t word3, std::int32_t word4, FileDataCallback callback, ZuUserWord user);
    // Stops the task (waiting at most 2 s before it waits for the callback in
    // progress to return) and frees it.  From inside a task's callback it
    // does not wait: the task is freed once its thread has returned.
    static ZuResult End(DownloadTask* task);

    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

private:
    DownloadTask();
    ~DownloadTask() override;

    bool Turn(ReceiverThread& thread) override;
    void ReportEnd() override;
    void Stopped() override { CloseSocket(); }
    void Wake() override;
    bool ThreadEnded() const override { return thread_.Ended(); }
    // Steps 1 to 4: connect, ask, read the head; false on any failure.
    bool Open();
    void Deliver(std::int32_t length, std::int32_t totalLength, unsigned char* data);
    void CloseSocket();

    char address_[DevSocket::kAddressSize] = {};
    std::int32_t port_ = 0;
    char name_[kNameField] = {};
    std::int32_t words_[4] = {};
    std::atomic<FileDataCallback> callback_{nullptr};
    ZuUserWord user_ = 0;
    std::atomic<plat::SocketHandle> socket_{plat::kInvalidSocket};
    bool opened_ = false;
    std::uint32_t totalLength_ = 0;
    int failures_ = 0;
    unsigned char buffer_[kReadSize] = {};
    ReceiverThread thread_;  // last: it ends before the members it uses go
};

// The export's entry points.
void* BeginDownloadTask(DeviceBase& device, const char* fileName, std::int32_t word1, std::int32_t word2,
                        std::int32_t word3, std::int32_t word4, FileDataCallback callback, ZuUserWord user);
ZuResult EndDownloadTask(void* task);

}  // namespace zu
