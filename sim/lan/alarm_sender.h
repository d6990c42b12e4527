// A recorder announcing alarms: datagrams to the group or straight to a
// host, from an address of its own.  For private network namespaces only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/net.h"
#include "sim/lan/lan_constants.h"
#include "sim/lan/lan_responder.h"

namespace sim {

class AlarmSender {
public:
    // From a fresh loopback address when from is empty.
    explicit AlarmSender(const std::string& from = std::string());
    ~AlarmSender();
    AlarmSender(const AlarmSender&) = delete;
    AlarmSender& operator=(const AlarmSender&) = delete;
    bool Valid() const { return socket_ != plat::kInvalidSocket; }
    const std::string& Address() const { return address_; }
    // The sender's address as receivers on this host see it (see lan_source.h).
    std::string SeenFrom(bool throughGroup) const;

    bool ToGroup(const Datagram& alarm, std::uint16_t port = kAlarmPort);
    bool ToHost(const std::string& host, const Datagram& alarm, std::uint16_t port = kAlarmPort);

private:
    std::string address_;
    plat::SocketHandle socket_ = plat::kInvalidSocket;
};

}  // namespace sim
