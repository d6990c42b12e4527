// The recorders' LAN alarms (the library's alarm listener) as events: each
// datagram decoded as far as the documentation fixes it (the sender's
// address and port, the mark, the rest as raw data) and matched to the
// configured recorder at that address.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ZuDvrNet.h"
#include "events/event.h"

namespace zugw {

// Decodes one delivered datagram (ZU_LAN_BUFFER_SIZE bytes); recorders maps
// a dotted address to a recorder's name.
Event DecodeAlarm(const std::uint8_t* buffer, std::uint16_t senderPort, const std::map<std::string, std::string>& recorders);

class AlarmListener {
public:
    // Listens from now on; false with the library's result when the alarm
    // port cannot be had.
    static bool Start(std::function<void(Event)> sink, ZuResult* rc);
    // Alarms are dropped from now on (the library's listener has no stop).
    static void Stop();
    static void SetRecorders(std::map<std::string, std::string> byAddress);
};

}  // namespace zugw
