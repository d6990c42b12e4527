// A short-lived device object that asks a recorder what it is, while a
// device is being opened.
#pragma once
#include "sdk/device/device_base.h"

namespace zu {

class ProbeDevice : public DeviceBase {
public:
    void Slot2() override {}
};

}  // namespace zu
