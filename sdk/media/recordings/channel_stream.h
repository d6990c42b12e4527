// What the record-data and picture-stream slots of a channel share: the
// slot's connection (opened by a request, closed by the end of its thread or
// by a failed request), its thread with the bounded stop, and the rules for
// calls from inside the device's callbacks: they never wait for a thread and
// never take the slot's lock, and a request there cannot start while the
// slot's thread is still held.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/deadline.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "sdk/device/receiver_thread.h"
#include "sdk/device/scoped_lock.h"

namespace zu {

class DeviceBase;

class ChannelStream : protected ReceiverThread::Body {
public:
    static constexpr std::uint32_t kStopWaitMs = 5000;

    ChannelStream(DeviceBase& device, std::int32_t channel);
    ChannelStream(const ChannelStream&) = delete;
    ChannelStream& operator=(const ChannelStream&) = delete;

    // Ends the stream: waits up to 5 s, then on for the callback in progress
    // (no thread is killed).  From inside a callback it only asks.
    void Stop();

protected:
    ~ChannelStream();

    // A request's start, under the returned lock holder: ends a stream that
    // still runs on the slot (or joins one that ended) and closes the old
    // connection.  0 to go on, or ERR_ALREADY_STARTED inside a callback
    // while the slot's thread is held.
    class Request {
    public:
        explicit Request(ChannelStream& slot);
        std::int32_t Ready() const { return ready_; }

    private:
        bool inCallback_;
        ScopedLock hold_;  // none from inside a callback
        std::int32_t ready_;
    };

    // Connects to the device and sends the 500-byte block, both by the
    // deadline: 0, ERR_CONNECT or ERR_SEND (the connection closed again).
    std::int32_t Open(const unsigned char* block, const plat::Deadline& deadline);
    plat::SocketHandle Socket() const { return socket_.load(); }
    void CloseSocket();
    // Ends the thread for good in the owner's destructor, before the members
    // the thread uses go.
    void Halt() { thread_.Stop(kStopWaitMs); }

    void Wake() override;

    DeviceBase& device_;
    const std::int32_t channel_;
    ReceiverThread thread_;

private:
    std::atomic<plat::SocketHandle> socket_{plat::kInvalidSocket};
    plat::CriticalSection lock_;  // a request with the joining stop
};

}  // namespace zu
