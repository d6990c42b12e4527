// The device download: one file at a time on the device's download
// connection, its blocks handed to the callback registered on the device by
// one thread, which ends with the {-1, -3} block.
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"
#include "platform/sync.h"
#include "sdk/device/receiver_thread.h"

namespace zu {

class DeviceBase;
class DevSocket;

class DeviceDownload final : private ReceiverThread::Body {
public:
    static constexpr long kAnswerWaitSeconds = 5;
    static constexpr long kReadWaitSeconds = 5;
    static constexpr int kEmptyReadsToEnd = 4;

    // connection: the device's download connection, which holds its address.
    DeviceDownload(DeviceBase& device, DevSocket& connection);
    ~DeviceDownload();  // stops a running download: the device may go after it
    DeviceDownload(const DeviceDownload&) = delete;
    DeviceDownload& operator=(const DeviceDownload&) = delete;

    // User word first.  Takes effect at the next block; null stops delivery.
    std::int32_t SetCallback(ZuUserWord user, FileDataCallback callback);
    // Asks for the file; on success its blocks follow on the thread.  A name
    // that does not fit the request's field is refused before any traffic.
    std::int32_t StartClip(const char* name, std::int32_t word1, std::int32_t word2, std::int32_t word3,
                       std::int32_t word4);
    // Ends the download and waits for its thread, except from inside one of
    // the device's callbacks, where it only asks.  Always 0.
    std::int32_t Stop();

private:
    // Stages 1 to 3 on a renewed connection, closed again on failure.  The
    // answer lands in block.
    std::int32_t Ask(unsigned char* block);
    std::int32_t Exchange(unsigned char* block);
    bool Turn(ReceiverThread& thread) override;
    void ReportEnd() override { Finish(); }
    void Stopped() override { Finish(); }
    void Wake() override;
    // On the thread: closes the connection and gives the final block.
    void Finish();
    void Deliver(std::int32_t length, std::int32_t totalLength, unsigned char* data);

    DeviceBase& device_;
    DevSocket& connection_;
    plat::CriticalSection sinkLock_;  // the callback pair
    FileDataCallback callback_ = nullptr;
    ZuUserWord user_ = 0;
    std::atomic<std::int32_t> totalLength_{0};
    // The thread that runs the callback right now (0: none): a start from
    // inside it goes on with the same thread.
    std::atomic<std::uint32_t> callingThread_{0};
    // Per run of the thread.
    unsigned char* buffer_ = nullptr;
    unsigned char* lastData_ = nullptr;
    int emptyReads_ = 0;
    plat::CriticalSection startLock_;  // a start with the joining stop
    ReceiverThread thread_;  // last: it ends before the members it uses go
};

}  // namespace zu
