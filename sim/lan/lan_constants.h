// The LAN side of a recorder as the documentation describes it: the group,
// the ports, the probe and the shape of an answer or alarm.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

constexpr const char kLanGroup[] = "224.188.188.188";
constexpr std::uint16_t kClientSearchPort = 34952;
constexpr std::uint16_t kProbePort = 39048;
constexpr std::uint16_t kAlarmPort = 26880;
constexpr const char kProbeText[] = "SearchServer";  // sent as its 12 bytes, no NUL
constexpr std::size_t kProbeLength = 12;
// Answers and alarms: at least 80 bytes, bytes 24 43 40 03 at 4 to 7; the
// client reads 1,024 bytes of a datagram and writes the sender's dotted
// address over bytes 8 on.
constexpr std::size_t kLanMinLength = 80;
constexpr std::size_t kLanClientBuffer = 1024;
constexpr unsigned char kLanMark[4] = {0x24, 0x43, 0x40, 0x03};
constexpr std::size_t kLanMarkOffset = 4;
constexpr std::size_t kLanSenderOffset = 8;

}  // namespace sim
