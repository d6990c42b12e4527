// The LAN datagrams: the search probe, the answers to it and the alarm
// announcements, and the ports and group they travel on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {
namespace lan {

constexpr const char kGroup[] = "224.188.188.188";
constexpr std::uint16_t kSearchPort = 34952;       // the search socket's own port
constexpr std::uint16_t kProbePort = 39048;        // where the probe goes
constexpr std::uint16_t kAlarmPort = 26880;
constexpr char kProbe[] = {'S', 'e', 'a', 'r', 'c', 'h', 'S', 'e', 'r', 'v', 'e', 'r'};  // no NUL

// Answers and alarms alike; the public header gives the application these.
constexpr std::size_t kBufferSize = ZU_LAN_BUFFER_SIZE;
constexpr std::size_t kMinLength = ZU_LAN_MIN_LENGTH;
constexpr std::size_t kMarkOffset = 4;
constexpr std::uint32_t kMark = ZU_LAN_MARK;       // little-endian on the wire
constexpr std::size_t kSenderOffset = ZU_LAN_SENDER_OFFSET;  // dotted address, NUL-terminated
constexpr std::size_t kSenderTextSize = 16;

}  // namespace lan
}  // namespace zu
