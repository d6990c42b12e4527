/*
 * Turns the address, port and login given at open time into a client configuration and hands it to
 * the device's remote side, which keeps it until release.
 */
#include "sdk/srdk/remote_config.h"

#include <cstring>

#include "platform/net.h"
#include "sdk/common/text_field.h"
#include "sdk/device/device_base.h"

namespace zu::srdk {

namespace {

constexpr std::uint32_t kInvalidAddress = 0xFFFFFFFFu;

}  // namespace

vscp::MctpClientConfig BuildClientConfig(const char* address, std::int32_t port, const char* user,
                                         const char* password) {
    vscp::MctpClientConfig config;
    // Clears the whole struct, so bytes the assignments below do not reach are zero too.
    std::memset(&config, 0, sizeof config);
    config.mode = 0;
    std::uint32_t addr = kInvalidAddress;
    // The fallback is assigned again after a failed parse, so whatever the parser left in addr
    // cannot get through.
    if (!address || !plat::ParseIPv4(address, &addr)) addr = kInvalidAddress;
    config.addressNbo = addr;
    config.port = static_cast<std::uint16_t>(port);
    config.socket = -1;
    CopyTextField(config.user, user);
    CopyTextField(config.password, password);
    config.option1 = 0;
    config.keepConnection = 0;
    config.option2 = 0;
    config.reserved = 0;
    config.timeout.seconds = 5;
    config.timeout.microseconds = 0;
    return config;
}

std::int32_t PrepareRemoteConfig(DeviceBase& device, const char* address, std::int32_t port, const char* user,
                                 const char* password) {
    device.Remote().Prepare(BuildClientConfig(address, port, user, password));
    // The answer is 0 whatever the configuration holds; a bad one shows at the first call.
    return 0;
}

void ReleaseRemoteConfig(DeviceBase& device) { device.Remote().Release(); }

}  // namespace zu::srdk
