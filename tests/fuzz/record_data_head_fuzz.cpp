// The answers that open record data and picture streams, read from a socket
// whose peer wrote the input and closed.
#include <cstdint>

#include "fuzz_input.h"
#include "sdk/media/exchange/stream_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 32768) return 0;
    plat::SocketHandle s = fuzz::Carry(data + 1, size - 1);
    std::uint32_t total = 0;
    const std::int32_t r = (data[0] & 1) ? zu::ReadPictureAnswer(s, plat::Deadline::Never())
                                       : zu::ReadRecordDataHead(s, &total, plat::Deadline::Never());
    if (r != 0 && r != -1 && r != static_cast<std::int32_t>(0x80010008u)) __builtin_trap();
    plat::CloseSocket(s);
    return 0;
}
