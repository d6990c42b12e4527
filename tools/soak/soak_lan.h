// The LAN side of the soak: the alarms the recorders announce and the
// answer they give to a search, each built so that the client can check
// every delivered buffer on its own (the datagram's number lies in it).
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"
#include "sim/lan/lan_responder.h"

namespace soak {

// Alarm number n: 80 to 1,579 bytes (some longer than the buffer), the
// number at bytes 24..27 and the kind at 28.
sim::Datagram AlarmDatagram(std::uint32_t n);
// What the recorders answer every probe with.
sim::Datagram SearchAnswer();
// Datagrams the listeners must drop: cut short, or without the mark.  Their
// numbers never belong to an alarm.
sim::Datagram MalformedDatagram(std::uint32_t n);

// The client's window for both listeners: every delivered buffer is
// rebuilt from its number and compared byte for byte.
class LanWatch {
public:
    static LanWatch& The();
    ZuWindowHandle Window() { return &window_; }
    static constexpr std::uint32_t kMessage = 0x8000 + 0x300;

    std::atomic<long> alarms{0}, answers{0}, wrong{0};

private:
    LanWatch();
    static intptr_t Proc(ZuWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    ZuWindow window_{};
};

}  // namespace soak
