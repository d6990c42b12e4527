// The response reading of the binary protocol's request/response exchange:
// the exchange's answer reader over the caller's buffer, fed in pieces.  The
// first input byte chooses the size of the buffer, an exact-size block (any
// write past it is an overrun), and the pieces.  A response is taken whole
// only when its head's packSize fits the buffer and every announced byte
// came.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "sdk/media/exchange/exchange_answer.h"

namespace {

constexpr std::int32_t kBufferSizes[] = {500, 501, 1024, 4096, 8192, 204800};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 16384) return 0;
    const std::int32_t bufferSize = kBufferSizes[data[0] % (sizeof kBufferSizes / sizeof kBufferSizes[0])];
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<std::size_t>(bufferSize)]);
    zu::ExchangeAnswer answer(buffer.get(), bufferSize);
    if (!answer.Usable()) __builtin_trap();
    fuzz::Pieces in(data, size);
    using Step = zu::ResponseReader::Step;
    if (fuzz::Feed(in, answer.Reader(), Step::More) != Step::Done) return 0;

    // Whole: the head came, and a packSize of 8 or more was read in full.
    const std::uint8_t* sent = data + 1;
    const std::size_t length = size - 1;
    if (length < 8) __builtin_trap();
    const std::uint32_t packSize = fuzz::LE32(sent);
    if (packSize != static_cast<std::uint32_t>(answer.Length()) || packSize > static_cast<std::uint32_t>(bufferSize))
        __builtin_trap();
    const std::size_t have = packSize < 8 ? 8 : packSize;
    if (have > length || std::memcmp(buffer.get(), sent, have) != 0) __builtin_trap();
    return 0;
}
