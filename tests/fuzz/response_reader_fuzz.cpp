// The binary protocol's response reader on bytes alone, fed in pieces the
// input chooses, into an exact-size buffer (any write past it is an
// overrun).  Input: a byte that chooses the buffer and the short-pack rule,
// a byte n and n piece sizes, then the answer.  An answer is taken whole
// exactly when its head's packSize fits and every announced byte came; a
// refusal happens at the head and nowhere else.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "sdk/media/exchange/response_reader.h"

namespace {

constexpr std::size_t kCapacities[] = {8, 9, 16, 500, 501, 1024, 4096};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t capacity = kCapacities[data[0] % (sizeof kCapacities / sizeof kCapacities[0])];
    const bool refuseShortPack = (data[0] & 0x80) != 0;
    const std::size_t pieces = data[1] % 16;
    if (size < 2 + pieces) return 0;
    const std::uint8_t* sizes = data + 2;
    const std::uint8_t* answer = sizes + pieces;
    const std::size_t length = size - 2 - pieces;

    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    zu::ResponseReader reader(buffer, capacity, refuseShortPack);
    zu::ResponseReader::Step step = zu::ResponseReader::Step::More;
    std::size_t fed = 0;
    for (std::size_t i = 0; step == zu::ResponseReader::Step::More && fed < length; ++i) {
        std::size_t n = pieces ? 1 + sizes[i % pieces] : reader.Missing();
        if (n > reader.Missing()) n = reader.Missing();
        if (n > length - fed) n = length - fed;
        std::memcpy(reader.Next(), answer + fed, n);
        fed += n;
        step = reader.Got(n);
    }

    const bool headIn = length >= 8;
    const std::uint32_t packSize = headIn ? fuzz::LE32(answer) : 0;
    const bool refused = headIn && (packSize > capacity || (packSize < 8 && refuseShortPack));
    const std::size_t whole = packSize < 8 ? 8 : packSize;
    switch (step) {
    case zu::ResponseReader::Step::Done:
        if (!headIn || refused || reader.Received() != whole || length < whole) std::abort();
        if (std::memcmp(buffer, answer, whole) != 0) std::abort();
        break;
    case zu::ResponseReader::Step::Refused:
        if (!refused || reader.Received() != 8) std::abort();
        break;
    case zu::ResponseReader::Step::More:
        if (headIn && (refused || length >= whole)) std::abort();
        if (reader.Received() != length) std::abort();
        break;
    }
    std::free(buffer);
    return 0;
}
