// The response reading of the binary protocol's request/response exchange
// (Transact): a loopback peer writes the input after the request and closes.
// The first input byte chooses the size of the buffer, an exact-size block,
// so any write past it is an overrun.  A response is taken whole only when
// its head's packSize fits the buffer and every announced byte came.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "sdk/media/device/cdevice26.h"
#include "sdk/device/dev_socket.h"
#include "tests/fuzz/answer_peer.h"

namespace {

constexpr std::size_t kRequest = 500;
constexpr std::size_t kMaxInput = 16384;
constexpr std::int32_t kBufferSizes[] = {500, 501, 1024, 4096, 8192, 204800};

std::uint32_t LE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    const std::int32_t bufferSize = kBufferSizes[data[0] % (sizeof kBufferSizes / sizeof kBufferSizes[0])];
    ++data, --size;
    fuzz::AnswerPeer& peer = fuzz::AnswerPeer::Instance();
    peer.Set(data, size);

    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(bufferSize)));
    std::memset(buffer, 0x11, kRequest);
    zu::DevSocket connection;
    connection.SetAddress(peer.Address(), peer.Port());
    std::int32_t length = static_cast<std::int32_t>(kRequest);
    const std::int32_t r = zu::CDevice26::Transact(connection, buffer, &length, bufferSize, true, 5);
    connection.Close();

    if (r == 0) {
        // Whole: the head came, and a packSize of 8 or more was read in full.
        if (size < 8) std::abort();
        const std::uint32_t packSize = LE32(data);
        if (packSize != static_cast<std::uint32_t>(length) || packSize > static_cast<std::uint32_t>(bufferSize))
            std::abort();
        const std::size_t have = packSize < 8 ? 8 : packSize;
        if (have > size || std::memcmp(buffer, data, have) != 0) std::abort();
    } else if (r != ERR_RECEIVE) {
        std::abort();
    }
    std::free(buffer);
    return 0;
}
