// A short-lived device object that asks a recorder what it is, while a
// device is being opened.
#pragma once
#include "sdk/device/device_base.h"

namespace zu {

class ProbeDevice : public DeviceBase {
public:
    void Slot2() override {}
    // Identification exchange; on success *info holds the recorder's info word.
    std::int32_t Identify(std::uint32_t* info);
};

}  // namespace zu
