// A LAN listener: one UDP socket and one thread that waits for datagrams and
// for probe requests, and hands every accepted datagram to the application's
// window as a sent message.  The library runs two, process-wide: the search
// listener (which also sends the probes) and the alarm listener.  Tests build
// their own on ports of their own.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "ZuDvrNet.h"
#include "platform/net.h"
#include "platform/socket_waiter.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace zu {

struct LanListenerConfig {
    std::uint16_t port = 0;       // bound on all interfaces; 0 takes a free one
    bool sendProbe = false;       // a probe per start call; the group is left at the end
    bool strictSetUp = false;     // a failed join fails the start; broadcast is permitted
    std::uint16_t probePort = 0;  // where on the group the probes go
};

LanListenerConfig SearchListenerConfig();
LanListenerConfig AlarmListenerConfig();

class LanListener {
public:
    explicit LanListener(const LanListenerConfig& config);
    ~LanListener();  // Stop
    LanListener(const LanListener&) = delete;
    LanListener& operator=(const LanListener&) = delete;

    // Takes window and message at once, makes the socket and the thread when
    // none runs, and asks for one probe.
    ZuResult StartListening(ZuWindowHandle window, std::uint32_t message);
    // Ends the thread (through the stop request and the trigger) and lets go
    // of the socket; safe from the library's unload.
    void Stop();

    // What the listener holds, for tests.
    plat::SocketHandle Socket() const { return socket_.load(); }
    std::uint16_t LocalPort() const;
    std::uint32_t ThreadId() const;
    bool ThreadEnded() const;

private:
    static unsigned Run(void* self);
    void Loop();
    ZuResult OpenSocket();
    void Finish();

    const LanListenerConfig config_;
    plat::CriticalSection startLock_;  // one start or stop at a time
    plat::CriticalSection targetLock_;  // window and message change together
    ZuWindowHandle window_ = nullptr;
    std::uint32_t message_ = 0;
    std::unique_ptr<plat::SocketWaiter> trigger_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<unsigned> probesPending_{0};
    plat::CriticalSection socketLock_;  // the thread gives the socket up under it
    std::atomic<plat::SocketHandle> socket_{plat::kInvalidSocket};
    std::atomic<bool> finished_{false};
    plat::Thread thread_;
};

// The two process-wide listeners behind the exports; both are stopped when
// the library is unloaded.
ZuResult StartSearchListener(ZuWindowHandle window, std::uint32_t message);
ZuResult StartAlarmListener(ZuWindowHandle window, std::uint32_t message);

}  // namespace zu
