// The recorder family that the library serves (identification type byte 150).
#pragma once
#include <cstdint>

#include "sdk/device/dvr_device.h"

namespace zu {

class CDevice26 : public DvrDevice {
public:
    static constexpr std::size_t kSearchBufferSize = 1048576;

    CDevice26();
    ~CDevice26() override;

    // One request/response exchange on a connection (see sdk/media/transact.cpp).
    static std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds);

    bool Valid() const { return searchBuffer_ != nullptr; }

protected:
    unsigned char* searchBuffer_ = nullptr;
};

}  // namespace zu
