// The answer to the password check, as an open reads it: a loopback peer
// writes the input after the request and closes.  The result is the
// errorcode of a whole answer, or a receive failure.
#include <cstdint>
#include <cstdlib>

#include "ZuDvrNet.h"
#include "sdk/media/device/cdevice26.h"
#include "tests/fuzz/answer_peer.h"

namespace {

constexpr std::size_t kMaxInput = 4096;

std::uint32_t LE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

zu::CDevice26& Device() {
    static zu::CDevice26* device = [] {
        auto* d = new zu::CDevice26();
        const fuzz::AnswerPeer& peer = fuzz::AnswerPeer::Instance();
        if (!d->Valid() || d->SetAddress(peer.Address(), peer.Port(), "admin", "pw") != 0) std::abort();
        return d;
    }();
    return *device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    zu::CDevice26& device = Device();
    fuzz::AnswerPeer::Instance().Set(data, size);
    const std::int32_t r = device.CheckAdminPwd("admin", "pw", 0);

    // A whole answer: a head whose packSize fits the 500-byte block, and as
    // many bytes as it announces.
    bool whole = size >= 8;
    if (whole) {
        const std::uint32_t packSize = LE32(data);
        whole = packSize <= 500 && (packSize < 8 || packSize <= size);
    }
    if (whole && r != static_cast<std::int32_t>(LE32(data + 4))) std::abort();
    if (!whole && r != ERR_RECEIVE) std::abort();
    return 0;
}
