/*
 * Plays a recorder that answers search probes. Start opens one socket that hears the group and one
 * that answers from the recorder's own address, then runs Run on a thread until Stop. The mutex
 * guards what that thread shares with callers: the answer, the silent flag, the stop flag and the
 * probes heard.
 */
#include "sim/lan/lan_responder.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/lan/lan_source.h"
#include "sim/server/loopback.h"

namespace sim {

// At least 8 bytes, so the mark at 4 to 7 fits. With seed 0 the filler begins 1, 8, 15 and wraps
// at 256.
Datagram MarkedDatagram(std::size_t size, std::uint8_t seed) {
    Datagram d(size < 8 ? 8 : size);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(seed + i * 7 + 1);
    std::memcpy(d.data() + kLanMarkOffset, kLanMark, sizeof kLanMark);
    const char text[] = "RECORDER-TEXT-HERE";  // the client must overwrite this
    // Writes the text without its NUL and cuts it at the end: a datagram of 10 bytes gets only
    // "RE".
    for (std::size_t i = 0; i < sizeof text - 1 && kLanSenderOffset + i < d.size(); ++i) {
        d[kLanSenderOffset + i] = static_cast<std::uint8_t>(text[i]);
    }
    return d;
}

LanResponder::~LanResponder() { Stop(); }

bool LanResponder::Start(std::uint16_t probePort, const std::string& answerFrom) {
    plat::NetStartup();
    address_ = answerFrom.empty() ? PickLoopbackAddress(0) : answerFrom;
    std::uint32_t group = 0, from = 0;
    if (!plat::ParseIPv4(kLanGroup, &group) || !plat::ParseIPv4(address_.c_str(), &from)) return false;
    hear_ = plat::UdpSocket();
    answer_ = plat::UdpSocket();
    bool ok = hear_ != plat::kInvalidSocket && answer_ != plat::kInvalidSocket && waiter_.Valid();
    // Several responders of one test share the probe port, as recorders on
    // one network do.
    ok = ok && plat::SetReuseAddr(hear_, true) == 0 && plat::BindAny(hear_, probePort) == 0 &&
         plat::JoinGroup(hear_, group) == 0 && plat::BindAddr(answer_, plat::MakeAddr(from, 0)) == 0;
    // Stop also cleans up a half-finished start, closing whichever sockets were opened.
    if (!ok) {
        Stop();
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

// The thread is woken and joined before the sockets close, since Run may still be using them.
// Calling it again does nothing.
void LanResponder::Stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        waiter_.Trigger();
        thread_.join();
    }
    for (plat::SocketHandle* s : {&hear_, &answer_}) {
        if (*s != plat::kInvalidSocket) plat::CloseSocket(*s);
        *s = plat::kInvalidSocket;
    }
}

std::uint16_t LanResponder::ProbePort() const {
    plat::SockAddrV4 at{};
    if (hear_ == plat::kInvalidSocket || !plat::LocalAddr(hear_, &at)) return 0;
    // The port is in network byte order: bytes 98 88 (hex) give 39048.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&at.portNbo);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::string LanResponder::SeenFrom() const { return SourceSeenFor(answer_, false); }

void LanResponder::SetAnswer(const Datagram& answer) {
    std::lock_guard<std::mutex> g(m_);
    reply_ = answer;
}

void LanResponder::SetSilent(bool silent) {
    std::lock_guard<std::mutex> g(m_);
    silent_ = silent;
}

std::vector<Datagram> LanResponder::Probes() const {
    std::lock_guard<std::mutex> g(m_);
    return probes_;
}

plat::SockAddrV4 LanResponder::LastProber() const {
    std::lock_guard<std::mutex> g(m_);
    return lastProber_;
}

bool LanResponder::WaitForProbes(std::size_t n, std::uint32_t ms) const {
    std::uint32_t start = plat::TickMs();
    while (Probes().size() < n) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(2);
    }
    return true;
}

void LanResponder::Run() {
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        plat::SocketWaiter::Woke woke = waiter_.Wait(hear_);
        Datagram reply;
        bool silent;
        {
            std::lock_guard<std::mutex> g(m_);
            if (stop_ || woke == plat::SocketWaiter::Woke::Error) return;
            // Copied under the lock so that receiving and sending run without it and the setters
            // never wait for the network.
            reply = reply_;
            silent = silent_;
        }
        if (woke != plat::SocketWaiter::Woke::Socket) continue;
        plat::SockAddrV4 prober{};
        bool truncated = false;
        long got = 0;
        if (plat::SocketWaiter::Receive(hear_, buffer.data(), buffer.size(), &prober, &got, &truncated) !=
            plat::SocketWaiter::Received::Datagram)
            continue;
        {
            std::lock_guard<std::mutex> g(m_);
            // Noted before the answer goes out, so whoever has the answer finds the probe in
            // Probes. The content is not compared with kProbeText.
            probes_.emplace_back(buffer.begin(), buffer.begin() + got);
            lastProber_ = prober;
        }
        if (!silent) plat::SendTo(answer_, reply.data(), reply.size(), &prober);
    }
}

}  // namespace sim
