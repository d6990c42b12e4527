// What every export shares: the handle check, the argument checks, and a
// guard that keeps C++ exceptions from crossing the interface.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

#include "ZuDvrNet.h"
#include "sdk/device/device_base.h"

namespace zu::api {

template <typename R, typename F>
R Guarded(R onException, F&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return onException;
    }
}

// The frame of a device export: a null handle or a failed check gives
// ERR_INVALID_ARG with no other effect; once the device's close has begun
// the call is refused with `refused`; otherwise the work runs on the device,
// inside its gate, and its result is returned unchanged.
template <typename F>
ZuResult Forward(DeviceHandle handle, bool checksPass, F&& work, ZuResult refused = ERR_BUSY) noexcept {
    if (!handle || !checksPass) return ERR_INVALID_ARG;
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] {
        DeviceBase& device = *static_cast<DeviceBase*>(handle);
        CallGate::Pass pass(device.Gate());
        return pass.Admitted() ? work(device) : refused;
    });
}
// A remote-configuration export: refused as its remote call would be.
template <typename F>
ZuResult ForwardRemote(DeviceHandle handle, bool checksPass, F&& work) noexcept {
    return Forward(handle, checksPass, std::forward<F>(work), ERR_MCTP_NOT_READY);
}

// The checks of the export table.
constexpr bool LiveChannel(std::int32_t ch) { return ch >= 0 && ch < CHANNEL_SLOTS; }
constexpr bool RecordChannel(std::int32_t ch) { return ch >= 0 && ch < RECORD_CHANNEL_SLOTS; }
inline bool NonEmpty(const char* text) { return text && text[0] != '\0'; }
constexpr bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }
constexpr bool CalendarYear(DvrDate d) { return d.year < 100; }

}  // namespace zu::api
