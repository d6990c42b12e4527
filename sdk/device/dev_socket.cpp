/*
 * Runs one TCP connection either for request and answer calls bounded by a deadline, or for a
 * stream that a receiver thread reads and hands to a callback. Both connect calls go through
 * Reopen, which replaces the old socket and resets the flags that SendAll and Receive keep about
 * it. The receiver thread repeats Turn until it returns false; ReportEnd then closes the socket
 * and reports the loss, unless a stop was asked for. lock_ covers the callback pair and the
 * closing or shutting down of the socket, while sends and receives load the handle without it.
 */
#include "sdk/device/dev_socket.h"

#include <cstring>

#include "platform/clock.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/callback_guard.h"
#include "sdk/device/scoped_lock.h"

namespace zu {

namespace {
constexpr long kSendWaitSeconds = 10;
constexpr long kStreamWaitSeconds = 5;
constexpr std::uint32_t kIdlePauseMs = 10;
constexpr int kMaxFailures = 10;
constexpr std::uint32_t kMaxSilenceMs = 5000;
}  // namespace

DevSocket::DevSocket() = default;

DevSocket::~DevSocket() {
    receiver_.Stop();
    Close();
}

void DevSocket::SetAddress(const char* address, std::int32_t port) {
    // Clearing first and copying at most 23 characters keeps a terminating zero in the 24 bytes; a
    // longer address is cut.
    std::memset(address_, 0, sizeof address_);
    if (address) std::strncpy(address_, address, sizeof address_ - 1);
    port_ = port;
}

void DevSocket::SetType(std::int32_t type, std::int32_t subType) {
    deviceType_ = type;
    deviceSubType_ = subType;
}

bool DevSocket::SetOwner(DeviceHandle owner, std::int32_t channel) {
    owner_ = owner;
    channel_ = channel;
    return true;
}

bool DevSocket::SetSink(ZuUserWord context, RealDataCallback callback) {
    ScopedLock hold(&lock_);
    context_ = context;
    callback_ = callback;
    return true;
}

bool DevSocket::Deliver(std::int32_t kind, unsigned char* data, std::int32_t length) {
    RealDataCallback cb;
    ZuUserWord ctx;
    {
        // The pair is copied under the lock and called outside it, so the context belongs to the
        // callback and the application's code never runs with lock_ held by this call.
        ScopedLock hold(&lock_);
        cb = callback_;
        ctx = context_;
    }
    if (!cb) return false;
    CallApplication(cb, owner_, channel_, kind, data, length, ctx);
    return true;
}

int DevSocket::WaitReady(plat::SocketHandle s, long seconds, long microseconds, int mode) {
    if (mode < 0 || mode > 2) return 0;
    return plat::WaitReady(s, seconds, microseconds, static_cast<plat::WaitMode>(mode));
}

bool DevSocket::Connect() {
    plat::SockAddrV4 to{};
    if (!Reopen(&to)) return false;
    plat::SocketHandle s = socket_.load();
    bool ok = plat::ConnectWithin(s, to, Settings().socketTimeoutMs, deadline_) == plat::IoOutcome::Done;
    if (ok) noDelay_ = plat::SetNoDelay(s, true) == 0;
    if (!ok) Drop(s);
    return ok;
}

DevSocket::Delivery DevSocket::ConnectAndSend(const void* request, std::int32_t length) {
    plat::SockAddrV4 to{};
    if (!Reopen(&to)) return Delivery::NotConnected;
    plat::SocketHandle s = socket_.load();
    const plat::ConstBuffer one{request, length > 0 ? static_cast<std::size_t>(length) : 0};
    bool connected = false;
    const plat::IoOutcome o = plat::ConnectAndSend(s, to, Settings().socketTimeoutMs, &one, 1,
                                                   kSendWaitSeconds * 1000, deadline_, &connected);
    // Only a failed connect drops the socket here. After NotSent it stays open, and closing it is
    // left to the caller.
    if (!connected) {
        Drop(s);
        return Delivery::NotConnected;
    }
    return o == plat::IoOutcome::Done ? Delivery::Sent : Delivery::NotSent;
}

bool DevSocket::Reopen(plat::SockAddrV4* to) {
    std::uint32_t addr = 0;
    // Tests the same low 16 bits that the address is made from, so port 65536 is refused like 0. A
    // refusal here leaves the earlier socket open, as Close comes later.
    if ((port_ & 0xFFFF) == 0 || !plat::ParseIPv4(address_, &addr)) return false;
    Close();  // a second connect must not leak the first socket
    plat::SocketHandle s = plat::TcpSocket(plat::SocketMode::NonBlocking);
    if (s == plat::kInvalidSocket) return false;
    socket_.store(s);
    // Set as soon as a socket exists, even if the connect then fails.
    everConnected_ = true;
    noDelay_ = false;
    filledLast_ = false;
    *to = plat::MakeAddr(addr, static_cast<std::uint16_t>(port_));
    return true;
}

void DevSocket::Drop(plat::SocketHandle s) {
    // Closing and clearing the handle are one step under the lock; otherwise Interrupt could shut
    // down a number that the system has already given to another socket.
    ScopedLock hold(&lock_);
    plat::CloseSocket(s);
    socket_.store(plat::kInvalidSocket);
}

bool DevSocket::SendAll(const void* data, std::int32_t length) {
    // Nothing to send counts as success, even without a socket.
    if (length <= 0) return true;
    plat::SocketHandle s = socket_.load();
    // A request that left with the connect may have gone without the option.
    if (!noDelay_ && s != plat::kInvalidSocket) noDelay_ = plat::SetNoDelay(s, true) == 0;
    return plat::SendAll(s, data, static_cast<std::size_t>(length), kSendWaitSeconds * 1000, deadline_) ==
           plat::IoOutcome::Done;
}

bool DevSocket::Receive(void* buffer, std::int32_t* length, long waitSeconds) {
    plat::SocketHandle s = socket_.load();
    // length goes in as the room in the buffer and comes out as the bytes read; it is zeroed first
    // so that a failure reports none.
    const std::int32_t asked = *length;
    *length = 0;
    if (asked < 0) return false;
    // After a read that got all it asked for, the rest of that answer or
    // stream is most likely there already: read at once, and wait only when
    // nothing is.
    long n = -1;
    if (filledLast_) n = plat::Recv(s, buffer, static_cast<std::size_t>(asked));
    // Waits when the last read fell short, or when the immediate read found nothing yet; any other
    // error of that read skips the wait and fails below. With 4096 asked, a read of 4096 makes the
    // next call read at once, a read of 1000 makes it wait first. A result of 0 is returned as
    // success with length 0.
    if (n < 0 && (!filledLast_ || plat::LastErrorWouldBlock())) {
        // A negative waitSeconds sets no limit of its own; the deadline still caps the wait.
        const long waitMs = deadline_.Cap(waitSeconds < 0 ? plat::Deadline::kForever : waitSeconds * 1000);
        if (plat::WaitReadyMs(s, waitMs, plat::WaitMode::Read) != 1) return false;
        n = plat::Recv(s, buffer, static_cast<std::size_t>(asked));
    }
    filledLast_ = n > 0 && n == asked;
    if (n < 0) return false;
    *length = static_cast<std::int32_t>(n);
    return true;
}

bool DevSocket::Close() {
    ScopedLock hold(&lock_);
    // The exchange leaves no handle behind, so a second Close finds nothing to do.
    plat::SocketHandle s = socket_.exchange(plat::kInvalidSocket);
    if (s != plat::kInvalidSocket) {
        plat::ShutdownBoth(s);
        plat::CloseSocket(s);
    }
    return true;
}

void DevSocket::Interrupt() {
    ScopedLock hold(&lock_);
    plat::SocketHandle s = socket_.load();
    if (s != plat::kInvalidSocket) plat::ShutdownBoth(s);
}

void DevSocket::CloseSocket() {
    ScopedLock hold(&lock_);
    // Counts each call, also when no socket is open.
    ++closeCount_;
    plat::SocketHandle s = socket_.exchange(plat::kInvalidSocket);
    if (s != plat::kInvalidSocket) plat::CloseSocket(s);
}

std::int32_t DevSocket::StartReceiving() {
    if (receiver_.Held()) return ERR_ALREADY_STARTED;
    // Everything Turn and the callbacks depend on is set before Start, because the new thread may
    // use it at once.
    failures_ = 0;
    lastData_ = plat::TickMs();
    receiver_.SetOwner(owner_);
    return receiver_.Start() ? 0 : ERR_NO_RESOURCES;
}

// Turn tells Receive that the frame has RECV_BUFFER_SIZE bytes of room; with a smaller frame a
// read could run past its end.
static_assert(ReceiverThread::kFrameBytes == RECV_BUFFER_SIZE, "the receive buffer is the receiver's frame");

bool DevSocket::Turn(ReceiverThread& thread) {
    unsigned char* const buffer = thread.Frame();
    const bool watchLoss = deviceType_ == DEVICE_TYPE_RECORDER;
    std::int32_t n = RECV_BUFFER_SIZE;
    bool ok = Receive(buffer, &n, kStreamWaitSeconds);
    // Data that arrives together with a stop is discarded, so no new delivery begins after the
    // stop is seen.
    if (thread.StopAsked()) return false;
    if (ok && n > 0) {
        failures_ = 0;
        lastData_ = plat::TickMs();
        if (watchLoss) Deliver(DATA_KIND_STREAM, buffer, n);
    } else {
        // Keeps a connection whose reads return at once from spinning; a stop cuts the pause
        // short.
        if (!thread.Pause(kIdlePauseMs)) return false;
        ++failures_;
    }
    // Only a recorder's stream can be declared lost. If each read returns at once with nothing,
    // the 11th failure in a row ends it after about 110 ms. If the peer is merely silent, one full
    // 5 s wait plus the pause already exceeds 5000 ms.
    return !(watchLoss && (failures_ > kMaxFailures || plat::TickMs() - lastData_ > kMaxSilenceMs));
}

void DevSocket::ReportEnd() {
    Close();
    Trace("视频连接已经断开,channel=%d, failedCount=%d, time=%d\n", channel_, failures_,
          static_cast<int>(plat::TickMs() - lastData_));
    // STREAM_LOST travels in the length argument in place of a byte count, so the callback must
    // check for it before it reads the buffer.
    Deliver(DATA_KIND_STREAM, receiver_.Frame(), STREAM_LOST);
}

void DevSocket::Wake() {
    // Wakes a waiting receive at once; the socket is closed only after the
    // thread has ended, so its number cannot be reused under the thread.
    Interrupt();
}

bool DevSocket::StopReceiving() {
    // Only a joined run may be closed here. After a deferred stop the thread may still be using
    // the socket, and its own Stopped call closes it when the run ends.
    switch (receiver_.Stop()) {
    case ReceiverThread::Stopped::NotRunning:
        return false;
    case ReceiverThread::Stopped::Deferred:
        return true;
    case ReceiverThread::Stopped::Joined:
        break;
    }
    Close();
    return true;
}

}  // namespace zu
