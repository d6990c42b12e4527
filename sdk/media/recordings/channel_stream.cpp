/*
 * Gives each channel slot one connection and one thread. A Request first clears what the slot
 * still holds, Open then connects to the control socket's address and sends the request block, and
 * the derived slot starts the thread. The socket handle is kept in an atomic, so that one thread
 * can shut it down in Wake while another takes it out in CloseSocket.
 */
#include "sdk/media/recordings/channel_stream.h"

#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/exchange/tcp_io.h"
#include "sdk/media/wire/wire.h"

namespace zu {

ChannelStream::ChannelStream(DeviceBase& device, std::int32_t channel)
    : device_(device), channel_(channel), thread_(*this, static_cast<const void*>(&device)) {}

ChannelStream::~ChannelStream() { CloseSocket(); }

void ChannelStream::Stop() {
    if (device_.InOwnCallback()) {
        thread_.Stop();  // asks only: the thread ends once the callback returns
        return;
    }
    ScopedLock hold(&lock_);
    thread_.Stop(kStopWaitMs);
}

// inCallback_ is declared before hold_, whose initialiser reads it; in the other order the test
// would see an unset value.
ChannelStream::Request::Request(ChannelStream& slot)
    : inCallback_(slot.device_.InOwnCallback()), hold_(inCallback_ ? nullptr : &slot.lock_), ready_(0) {
    if (!inCallback_) {
        // A new request ends the one still running, as its stop would.
        slot.thread_.Stop(kStopWaitMs);
    } else if (slot.thread_.Held()) {
        ready_ = ERR_ALREADY_STARTED;
        return;
    }
    slot.CloseSocket();
}

std::int32_t ChannelStream::Open(const unsigned char* block, const plat::Deadline& deadline) {
    const DevSocket* control = device_.ControlSocket();
    if (!control) return ERR_NO_CONTROL_SOCKET;
    plat::SocketHandle s = Tcp_Connect(control->Address(), control->Port(), deadline);
    if (s == plat::kInvalidSocket) return ERR_CONNECT;
    // Stored before the send, so that CloseSocket finds the handle if the send fails.
    socket_.store(s);
    if (!Tcp_Send(s, block, static_cast<std::int32_t>(kRequestFrameSize), deadline)) {
        CloseSocket();
        return ERR_SEND;
    }
    return 0;
}

// The exchange hands the handle to one caller only, so a request and the thread's end cannot both
// close it.
void ChannelStream::CloseSocket() { Tcp_Close(socket_.exchange(plat::kInvalidSocket)); }

void ChannelStream::Wake() {
    plat::SocketHandle s = socket_.load();
    if (s != plat::kInvalidSocket) plat::ShutdownBoth(s);
}

}  // namespace zu
