#include "sdk/common/host_name.h"

#include <cstdint>
#include <cstring>

#include "platform/net.h"
#include "sdk/common/host_classify.h"

namespace zu {

namespace {
constexpr std::size_t kHostOutputSize = 65;
}  // namespace

ZuResult GetHostByName(const char* host, char* out) {
    if (!host || !out) return ERR_INVALID_ARG;
    switch (ClassifyHost(host)) {
    case kHostName: {
        // The resolver needs WinSock, and an application may ask before any open.
        plat::NetStartup();
        std::uint32_t addr = 0;
        if (!plat::ResolveFirstIPv4(host, &addr)) return ERR_RESOLVE;
        char dotted[16];
        plat::FormatIPv4(addr, dotted);
        std::memcpy(out, dotted, std::strlen(dotted) + 1);
        return 0;
    }
    case kHostDotted: {
        // A dotted address passes the 64-character length test, so it fits.
        std::size_t n = std::strlen(host);
        if (n >= kHostOutputSize) return ERR_BAD_ADDRESS;
        std::memcpy(out, host, n + 1);
        return 0;
    }
    default:
        return ERR_BAD_ADDRESS;
    }
}

}  // namespace zu
