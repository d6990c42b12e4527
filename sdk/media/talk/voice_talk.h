// Two-way audio with a recorder: a receive connection (command 27) whose
// audio a receive thread hands to the application's callback, and a send
// connection (command 28) that takes the application's audio as it is.
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "sdk/device/receiver_thread.h"
#include "sdk/media/wire/wire.h"

namespace zu {

class DeviceBase;

class VoiceTalk : private ReceiverThread::Body {
public:
    static constexpr std::int32_t kReadSize = 10240;
    static constexpr std::uint32_t kReadPauseMs = 5;
    static constexpr std::uint32_t kStopBoundMs = 5000;

    explicit VoiceTalk(DeviceBase& device);
    // Ends the thread and closes both connections; the recorder is not told.
    ~VoiceTalk();
    VoiceTalk(const VoiceTalk&) = delete;
    VoiceTalk& operator=(const VoiceTalk&) = delete;

    std::int32_t Open(const TalkParam* param, TalkDataCallback callback, ZuUserWord user);
    // From inside the talk callback it does not wait for its own thread.
    std::int32_t Close(const TalkParam* param);
    std::int32_t Send(const void* data, std::int32_t length);

private:
    bool Turn(ReceiverThread& thread) override;
    void Stopped() override;
    void Wake() override;
    void Overdue() override { Wake(); }

    // One direction's announcement on a new connection: 0, or its failure.
    std::int32_t OpenDirection(Command command, const TalkParam& param, std::atomic<plat::SocketHandle>& socket);
    // The receive thread ends first; its run closes the receive connection.
    void EndReceiving();
    void CloseSendSocket();

    DeviceBase& device_;
    std::atomic<plat::SocketHandle> receiveSocket_{plat::kInvalidSocket};
    std::atomic<plat::SocketHandle> sendSocket_{plat::kInvalidSocket};
    // The receive connection of the thread's run, constant while it runs.
    plat::SocketHandle runSocket_ = plat::kInvalidSocket;
    plat::CriticalSection runLock_;  // the run's socket against a stop's wake
    plat::CriticalSection callbackLock_;
    TalkDataCallback callback_ = nullptr;
    ZuUserWord user_ = 0;
    // A send in progress keeps its socket from being closed under it.
    plat::CriticalSection sendLock_;
    unsigned char buffer_[kReadSize];
    ReceiverThread thread_;
};

}  // namespace zu
