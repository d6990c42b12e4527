/*
 * Receives LAN datagrams on a background thread and hands the accepted ones to a window. A start
 * call records the window and message, then makes the trigger, the socket and the thread in that
 * order, because Loop uses the first two as soon as it runs. The thread sleeps in one wait that
 * ends for a datagram or for the trigger, which announces a stop or pending probes. Finish and
 * Stop both swap socket_ for the invalid handle before closing, so only one of them closes a given
 * socket.
 */
#include "sdk/lan/lan_listener.h"

#include <cstring>

#include "platform/window.h"
#include "sdk/common/trace.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/lan/lan_datagram.h"
#include "sdk/lan/lan_wire.h"

namespace zu {

namespace {
std::uint32_t GroupAddress() {
    std::uint32_t group = 0;
    plat::ParseIPv4(lan::kGroup, &group);
    return group;
}
}  // namespace

LanListenerConfig SearchListenerConfig() {
    LanListenerConfig c;
    c.port = lan::kSearchPort;
    c.sendProbe = true;
    c.probePort = lan::kProbePort;
    return c;
}

// sendProbe stays false, so a start call on this listener neither counts a probe nor pulls the
// trigger.
LanListenerConfig AlarmListenerConfig() {
    LanListenerConfig c;
    c.port = lan::kAlarmPort;
    c.strictSetUp = true;
    return c;
}

LanListener::LanListener(const LanListenerConfig& config) : config_(config) {
    // The thread may be sending a message when the unload stops it.
    plat::PrepareMessageDelivery();
}

LanListener::~LanListener() { Stop(); }

ZuResult LanListener::StartListening(ZuWindowHandle window, std::uint32_t message) {
    // Held for the whole call, so two starts cannot both open a socket. The thread never takes
    // this lock, which lets Stop hold it while joining.
    ScopedLock start(&startLock_);
    {
        // First, so a running listener delivers to the new window at once.
        ScopedLock g(&targetLock_);
        window_ = window;
        message_ = message;
    }
    if (!trigger_) {
        trigger_.reset(new plat::SocketWaiter);
        if (!trigger_->Valid()) {
            trigger_.reset();
            return ERR_NO_RESOURCES;
        }
    }
    // A loop that ended by itself still leaves its thread held; joining it here lets the code
    // below start a new one.
    if (thread_.Held() && finished_.load()) thread_.Join();
    stopRequested_.store(false);
    if (socket_.load() == plat::kInvalidSocket) {
        ZuResult r = OpenSocket();
        if (r != ZU_OK) return r;
    }
    if (!thread_.Held()) {
        // Cleared before the start: afterwards it could wipe out the true set by a thread that
        // ended at once.
        finished_.store(false);
        // Not reported: the socket stays, and the next call tries again.
        thread_.StartForUnload(&Run, this);
    }
    if (config_.sendProbe) {
        // Counted before the trigger, so the woken thread finds the request.
        probesPending_.fetch_add(1);
        trigger_->Trigger();
    }
    return ZU_OK;
}

ZuResult LanListener::OpenSocket() {
    // As a device open does; the socket library is never released.
    plat::NetStartup();
    plat::SocketHandle s = plat::UdpSocket();
    if (s == plat::kInvalidSocket) {
        int e = plat::LastError();
        return e != 0 ? e : ERR_NO_RESOURCES;
    }
    if (plat::BindAny(s, config_.port) != 0) {
        plat::CloseSocket(s);
        return ERR_LAN_BIND;
    }
    // Without the group the listener still hears datagrams sent to the host.
    if (plat::JoinGroup(s, GroupAddress()) != 0 && config_.strictSetUp) {
        plat::CloseSocket(s);
        return ERR_LAN_BIND;
    }
    if (config_.strictSetUp && plat::SetBroadcast(s, true) != 0) {
        // Read before CloseSocket, which may change the last error.
        int e = plat::LastError();
        plat::CloseSocket(s);
        return e != 0 ? e : ERR_NO_RESOURCES;
    }
    // Published only once fully set up; after an earlier return socket_ is still invalid and the
    // next start opens afresh.
    ScopedLock g(&socketLock_);
    socket_.store(s);
    return ZU_OK;
}

void LanListener::Stop() {
    ScopedLock start(&startLock_);
    if (thread_.Held()) {
        // Set before the trigger, so the thread sees it on the wake that follows.
        stopRequested_.store(true);
        if (trigger_) trigger_->Trigger();
        thread_.JoinAtUnload();
    }
    probesPending_.store(0);
    // A thread that could not be started left its socket behind.
    ScopedLock g(&socketLock_);
    plat::SocketHandle s = socket_.exchange(plat::kInvalidSocket);
    if (s != plat::kInvalidSocket) plat::CloseSocket(s);
}

unsigned LanListener::Run(void* self) {
    static_cast<LanListener*>(self)->Loop();
    return 0;
}

void LanListener::Loop() {
    const plat::SocketHandle s = socket_.load();
    const plat::SockAddrV4 probeTo = plat::MakeAddr(GroupAddress(), config_.probePort);
    std::uint8_t buffer[lan::kBufferSize];
    plat::SockAddrV4 from{};
    for (;;) {
        plat::SocketWaiter::Woke woke = trigger_->Wait(s);
        // Checked on every wake: a flood of datagrams must not hold a stop off.
        if (stopRequested_.load()) break;
        if (woke == plat::SocketWaiter::Woke::Trigger) {
            // Takes the whole count at once: three starts before this wake send three probes, even
            // if their triggers merged.
            for (unsigned n = probesPending_.exchange(0); n > 0 && config_.sendProbe; --n) {
                plat::SendTo(s, lan::kProbe, sizeof lan::kProbe, &probeTo);
            }
            continue;
        }
        // A wait that fails would fail again at once.
        if (woke != plat::SocketWaiter::Woke::Socket) break;
        // The window gets no length, so bytes left from a longer, earlier datagram must not show
        // behind a shorter one.
        std::memset(buffer, 0, sizeof buffer);
        long got = 0;
        bool truncated = false;
        plat::SocketWaiter::Received r =
            plat::SocketWaiter::Receive(s, buffer, sizeof buffer, &from, &got, &truncated);
        if (r == plat::SocketWaiter::Received::Nothing) continue;
        if (r == plat::SocketWaiter::Received::Failed) {
            Trace("Search Server Recv Error %d \n", plat::LastError());
            break;
        }
        if (!lan::IsAcceptedDatagram(buffer, static_cast<std::size_t>(got), truncated)) continue;
        lan::WriteSenderAddress(buffer, from);
        ZuWindowHandle window;
        std::uint32_t message;
        {
            // Copied as a pair and unlocked before the send, so a window procedure that calls
            // StartListening does not block on this lock.
            ScopedLock g(&targetLock_);
            window = window_;
            message = message_;
        }
        if (window) {
            // Both pointers refer to this thread's stack and are reused for the next datagram; the
            // receiver must copy what it wants to keep.
            plat::SendWindowMessage(window, message, reinterpret_cast<std::uintptr_t>(buffer),
                                    reinterpret_cast<std::intptr_t>(&from));
        }
    }
    Finish();
}

void LanListener::Finish() {
    ScopedLock g(&socketLock_);
    plat::SocketHandle s = socket_.exchange(plat::kInvalidSocket);
    if (s != plat::kInvalidSocket) {
        if (config_.sendProbe) plat::LeaveGroup(s, GroupAddress());
        plat::CloseSocket(s);
    }
    // Set after the socket is given up, so a start that sees it finds socket_ invalid and opens a
    // new one.
    finished_.store(true);
}

std::uint16_t LanListener::LocalPort() const {
    plat::SockAddrV4 at{};
    plat::SocketHandle s = socket_.load();
    if (s == plat::kInvalidSocket || !plat::LocalAddr(s, &at)) return 0;
    // The port is in network order, high byte first: bytes 152 and 136 give 152 * 256 + 136 =
    // 39048.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&at.portNbo);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t LanListener::ThreadId() const { return thread_.Id(); }

bool LanListener::ThreadEnded() const { return thread_.Ended(); }

namespace {
LanListener& SearchListener() {
    static LanListener listener(SearchListenerConfig());
    return listener;
}
LanListener& AlarmListener() {
    static LanListener listener(AlarmListenerConfig());
    return listener;
}
}  // namespace

ZuResult StartSearchListener(ZuWindowHandle window, std::uint32_t message) {
    return SearchListener().StartListening(window, message);
}

ZuResult StartAlarmListener(ZuWindowHandle window, std::uint32_t message) {
    return AlarmListener().StartListening(window, message);
}

}  // namespace zu
