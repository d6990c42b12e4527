// One TCP connection of the binary media protocol, with an optional receive
// thread that hands a stream to the application's live-data callback.
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"
#include "platform/deadline.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "sdk/device/deferred_reap.h"
#include "sdk/device/receiver_thread.h"

namespace zu {

class DevSocket final : private ReceiverThread::Body, public DeferredReap::Entry {
public:
    static constexpr int kAddressSize = 24;

    DevSocket();
    ~DevSocket() override;  // StopReceiving
    DevSocket(const DevSocket&) = delete;
    DevSocket& operator=(const DevSocket&) = delete;

    void SetAddress(const char* address, std::int32_t port);
    void SetType(std::int32_t type, std::int32_t subType);
    bool SetOwner(DeviceHandle owner, std::int32_t channel);
    // Context first, callback second; the pair changes as one.
    bool SetSink(ZuUserWord context, RealDataCallback callback);
    bool Deliver(std::int32_t kind, unsigned char* data, std::int32_t length);

    static int WaitReady(plat::SocketHandle s, long seconds, long microseconds, int mode);

    // The end of the operation that uses this connection: its connect, sends
    // and receive waits never last past it.  Never() (the default) for a
    // stream that runs until it is stopped.
    void SetDeadline(const plat::Deadline& deadline) { deadline_ = deadline; }
    const plat::Deadline& Deadline() const { return deadline_; }

    // Within the library's connect time-out; the socket is left non-blocking
    // with Nagle's algorithm off.
    bool Connect();
    // Connect, then SendAll of the request, in as few system calls as the
    // system allows (Nagle's algorithm is off before any later send).
    enum class Delivery { Sent, NotConnected, NotSent };
    Delivery ConnectAndSend(const void* request, std::int32_t length);
    // False when a wait for room runs out (10 s each) or the deadline passes.
    bool SendAll(const void* data, std::int32_t length);
    bool Receive(void* buffer, std::int32_t* length, long waitSeconds);
    bool Close();
    void CloseSocket();  // the device's slot-41 form: counted, no shutdown
    // From another thread: wakes a send or receive blocked on the connection
    // by shutting it down; the socket stays for its user to close, so its
    // number cannot be reused under that user.
    void Interrupt();

    // Starts the receive thread and waits until it runs.
    std::int32_t StartReceiving();
    bool HasReceiveThread() const { return receiver_.Held(); }
    // Ends and joins the receive thread, then closes; true if there was one.
    // From inside a callback of the owner (the stream's own or a sibling's)
    // it does not wait: the stream ends once that callback returns, and the
    // socket stays held until a later StopReceiving from outside (or the
    // destructor) joins the thread.
    bool StopReceiving();
    // True when a stop from outside would not wait (no thread, or it ended).
    bool ReceiveEnded() const { return receiver_.Ended(); }

    const char* Address() const { return address_; }
    std::int32_t Port() const { return port_; }
    std::int32_t DeviceType() const { return deviceType_; }
    std::int32_t DeviceSubType() const { return deviceSubType_; }
    std::int32_t CloseCount() const { return closeCount_; }
    // True while no socket was ever made on this object.
    bool NeverConnected() const { return !everConnected_; }
    bool IsConnected() const { return socket_.load() != plat::kInvalidSocket; }
    plat::SocketHandle Socket() const { return socket_.load(); }

private:
    // A fresh non-blocking socket in place of any earlier one, and the
    // address to connect it to; false when there is none to be had.
    bool Reopen(plat::SockAddrV4* to);
    // Gives up the socket of a connect that failed.
    void Drop(plat::SocketHandle s);

    // The live stream's receive body: one read of up to RECV_BUFFER_SIZE into
    // the receiver's frame with a 5 s wait, delivered to the callback; the
    // loss report once.
    bool Turn(ReceiverThread& thread) override;
    void ReportEnd() override;
    void Stopped() override { Close(); }
    void Wake() override;
    bool ThreadEnded() const override { return receiver_.Ended(); }

    DeviceHandle owner_ = nullptr;
    std::int32_t channel_ = 0;
    RealDataCallback callback_ = nullptr;
    ZuUserWord context_ = 0;
    std::atomic<plat::SocketHandle> socket_{plat::kInvalidSocket};
    bool everConnected_ = false;
    bool noDelay_ = false;     // the option is set on the socket
    bool filledLast_ = false;  // the last receive got all it asked for
    std::int32_t port_ = 0;
    char address_[kAddressSize] = {};
    std::int32_t deviceType_ = 0;
    std::int32_t deviceSubType_ = 0;
    std::int32_t closeCount_ = 0;
    plat::Deadline deadline_ = plat::Deadline::Never();
    // Per run of the receive thread.
    int failures_ = 0;
    std::uint32_t lastData_ = 0;

    // Guards the callback pair and the socket handle against the receive thread.
    plat::CriticalSection lock_;
    // Last: it ends its thread before the members that the thread uses go.
    ReceiverThread receiver_{*this, nullptr, ReceiverThread::Framing::Framed};
};

}  // namespace zu
