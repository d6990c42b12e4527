// GUIDs from the platform's generator.
#pragma once
#include <cstdint>

namespace plat {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

bool CreateGuid(Guid* out);

}  // namespace plat
