// The LAN side of a recorder: answers every search probe that reaches it on
// the group with a datagram the test chooses, sent from an address of its
// own straight back to the prober.  For private network namespaces only.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "platform/socket_waiter.h"
#include "sim/lan/lan_constants.h"

namespace sim {

using Datagram = std::vector<std::uint8_t>;

// size bytes (at least 8) with the mark, a text at the sender offset that
// the client replaces, and a counting pattern elsewhere.
Datagram MarkedDatagram(std::size_t size, std::uint8_t seed = 0);

class LanResponder {
public:
    LanResponder() = default;
    ~LanResponder();
    LanResponder(const LanResponder&) = delete;
    LanResponder& operator=(const LanResponder&) = delete;

    // Hears probes on the group at probePort; answers from answerFrom (a
    // fresh loopback address when empty).
    bool Start(std::uint16_t probePort = kProbePort, const std::string& answerFrom = std::string());
    void Stop();
    const std::string& Address() const { return address_; }
    std::uint16_t ProbePort() const;  // the one given, or the one taken for 0
    // The answers' source as receivers on this host see it (see lan_source.h).
    std::string SeenFrom() const;

    void SetAnswer(const Datagram& answer);  // MarkedDatagram(128) until set
    void SetSilent(bool silent);             // hears probes, answers none

    // Every datagram that reached the probe port, and who sent it.
    std::vector<Datagram> Probes() const;
    plat::SockAddrV4 LastProber() const;
    bool WaitForProbes(std::size_t n, std::uint32_t ms) const;

private:
    void Run();

    std::string address_;
    plat::SocketHandle hear_ = plat::kInvalidSocket;
    plat::SocketHandle answer_ = plat::kInvalidSocket;
    plat::SocketWaiter waiter_;
    bool stop_ = false;
    std::thread thread_;
    mutable std::mutex m_;
    Datagram reply_ = MarkedDatagram(128);
    bool silent_ = false;
    std::vector<Datagram> probes_;
    plat::SockAddrV4 lastProber_{};
};

}  // namespace sim
