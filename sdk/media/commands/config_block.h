// The recorder's configuration block, read whole and written whole.  The
// last block read stays in a buffer of the device (handed to the caller in
// ConfigBlock::data) until the next read or the device's end.
#pragma once
#include <cstdint>
#include <memory>

#include "ZuDvrNet.h"

namespace zu {

class DeviceBase;

class ConfigBlockTransfer {
public:
    // The largest block a read accepts: far above what a recorder holds, and
    // a bound on what a lying size can make the library allocate.
    static constexpr std::int32_t kMaxSize = 16 * 1024 * 1024;

    explicit ConfigBlockTransfer(const DeviceBase& device) : device_(device) {}

    std::int32_t Read(ConfigBlock* block);
    std::int32_t Write(const ConfigBlock* block);

private:
    const DeviceBase& device_;
    std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace zu
