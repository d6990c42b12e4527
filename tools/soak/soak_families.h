// The soak client's rounds over every family but the live streams (which
// soak_main.cpp tends all the time): search, download, record data,
// snapshot, the device commands, the configuration block, talk, the
// firmware upgrade, the alarms and the search for recorders on the LAN, one
// operation per turn on a device's own thread.  What came back is checked
// against what the simulated recorder serves; the counts say how it went.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ZuDvrNet.h"

namespace soak {

struct FamilyCounts {
    std::atomic<long> ok{0}, failed{0}, wrong{0};
    std::atomic<std::uint64_t> bytes{0};  // recordings' and snapshots' bytes checked
};

constexpr int kFamilies = 10;
const char* FamilyName(int family);

// What a device keeps between its turns: the window its upgrades report
// to, valid until the device is closed (a late message of an earlier
// upgrade may still come until then).
class UpgradeWindow {
public:
    UpgradeWindow();
    ZuWindowHandle Handle() { return &window_; }
    static constexpr std::uint32_t kMessage = 0x8000 + 0x301;
    void Clear();
    std::vector<std::pair<std::uint32_t, std::intptr_t>> Seen();

private:
    static intptr_t Proc(ZuWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    ZuWindow window_{};
    std::mutex lock_;
    std::vector<std::pair<std::uint32_t, std::intptr_t>> seen_;
};

// Makes the LAN listeners run with the soak's window (their threads and
// sockets stay until the library goes) and waits for the first alarm.
bool StartLanListeners(std::uint32_t waitMs);

// Removes what the turns left on disk (the upgrade's file).
void CleanUp();

// Runs operation number turn (the families take turns, over the channels)
// on the device; a failure (the recorder down or refusing) counts as
// failed, an answer that differs from the recorder's data as wrong.
void RunFamilyTurn(DeviceHandle device, unsigned turn, FamilyCounts (&perFamily)[kFamilies], UpgradeWindow& upgrades);

}  // namespace soak
