// The soak client's rounds over every family but the live streams (which
// soak_main.cpp tends all the time): search, download, record data,
// snapshot, the device commands, the configuration block and talk, one
// operation per turn on a device's own thread.  What came back is checked
// against what the simulated recorder serves; the counts say how it went.
#pragma once
#include <atomic>
#include <cstdint>

#include "ZuDvrNet.h"

namespace soak {

struct FamilyCounts {
    std::atomic<long> ok{0}, failed{0}, wrong{0};
    std::atomic<std::uint64_t> bytes{0};  // recordings' and snapshots' bytes checked
};

constexpr int kFamilies = 7;
const char* FamilyName(int family);

// Runs operation number turn (the families take turns, over the channels)
// on the device; a failure (the recorder down or refusing) counts as
// failed, an answer that differs from the recorder's data as wrong.
void RunFamilyTurn(DeviceHandle device, unsigned turn, FamilyCounts (&perFamily)[kFamilies]);

}  // namespace soak
