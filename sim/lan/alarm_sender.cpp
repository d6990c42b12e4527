/*
 * Sends alarm datagrams from one UDP socket bound to the sender's own address. The constructor
 * does all the setup and reports failure only through Valid; ToGroup is ToHost with the group's
 * address.
 */
#include "sim/lan/alarm_sender.h"

#include "sim/lan/lan_source.h"
#include "sim/server/loopback.h"

namespace sim {

AlarmSender::AlarmSender(const std::string& from) {
    plat::NetStartup();
    address_ = from.empty() ? PickLoopbackAddress(0) : from;
    std::uint32_t at = 0;
    if (!plat::ParseIPv4(address_.c_str(), &at)) return;
    socket_ = plat::UdpSocket();
    if (socket_ == plat::kInvalidSocket) return;
    // Port 0 lets the system choose a free port. After a failed bind the handle is reset, so Valid
    // is false and the destructor closes nothing twice.
    if (plat::BindAddr(socket_, plat::MakeAddr(at, 0)) != 0) {
        plat::CloseSocket(socket_);
        socket_ = plat::kInvalidSocket;
    }
}

AlarmSender::~AlarmSender() {
    if (socket_ != plat::kInvalidSocket) plat::CloseSocket(socket_);
}

std::string AlarmSender::SeenFrom(bool throughGroup) const { return SourceSeenFor(socket_, throughGroup); }

bool AlarmSender::ToGroup(const Datagram& alarm, std::uint16_t port) { return ToHost(kLanGroup, alarm, port); }

bool AlarmSender::ToHost(const std::string& host, const Datagram& alarm, std::uint16_t port) {
    std::uint32_t to = 0;
    if (!Valid() || !plat::ParseIPv4(host.c_str(), &to)) return false;
    plat::SockAddrV4 addr = plat::MakeAddr(to, port);
    return plat::SendTo(socket_, alarm.data(), alarm.size(), &addr) == static_cast<long>(alarm.size());
}

}  // namespace sim
