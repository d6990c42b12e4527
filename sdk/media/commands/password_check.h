// The administrator password check (command 25).
#pragma once
#include <cstdint>

namespace zu {

class DeviceBase;

class PasswordCheck {
public:
    explicit PasswordCheck(const DeviceBase& device) : device_(device) {}
    // The recorder's answer (9, 10 or 11 accept the user), or the exchange's code.
    std::int32_t Check(const char* user, const char* password);

private:
    const DeviceBase& device_;
};

}  // namespace zu
