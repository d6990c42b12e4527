// Loopback addresses for simulators: each simulator takes an address of its
// own in 127.0.0.0/8, so tests can run side by side on fixed ports.
#pragma once
#include <cstdint>
#include <string>

namespace sim {

// A fresh loopback address on which port is free (when port is 0, any).
std::string PickLoopbackAddress(std::uint16_t port);

}  // namespace sim
