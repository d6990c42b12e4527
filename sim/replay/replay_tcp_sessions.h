// The TCP connections of a capture, each as the ordered bytes of both
// directions: segments put in sequence order, retransmitted bytes dropped,
// and the FIN (or RST) of each side where it came.  Only connections whose
// opening SYN is in the capture are kept: without it, who the client is and
// where its bytes begin are unknown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/replay/replay_capture_reader.h"

namespace sim {

struct CapturedEvent {
    bool fromClient = false;
    bool close = false;  // this side's FIN or RST; no data
    std::uint64_t micros = 0;
    std::vector<unsigned char> data;
};

struct CapturedConnection {
    int number = 0;  // from 1, in the order the connections were opened
    std::uint32_t clientAddrNbo = 0, serverAddrNbo = 0;
    std::uint16_t clientPort = 0, serverPort = 0;
    std::vector<CapturedEvent> events;
    std::string gap;  // set when bytes are missing from the capture; the events end there

    std::size_t ClientBytes() const;
    // "127.0.0.1:40000 -> 127.0.0.9:5000"
    std::string Name() const;
};

std::vector<CapturedConnection> TcpConnections(const std::vector<CapturedPacket>& packets);

}  // namespace sim
