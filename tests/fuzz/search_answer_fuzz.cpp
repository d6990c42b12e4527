// The search answer: cut into pieces, read into a buffer of an exact size
// (so a byte written past it is an overrun), then counted.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/wire/search_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Small buffers reach the limit check with short inputs; the real one is 1 MiB.
    static const std::size_t kCapacities[] = {8, 156, 1000, 1048576};
    const std::size_t capacity = kCapacities[data[0] & 3];
    ++data, --size;
    // Exact size and not cleared: the reader writes only what arrives.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    zu::ResponseReader reader(buffer.get(), capacity, true);
    fuzz::Pieces in(data, size);
    zu::ResponseReader::Step step = zu::ResponseReader::Step::More;
    while (step == zu::ResponseReader::Step::More && !in.Empty()) {
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(reader.Missing(), &at);
        std::memcpy(reader.Next(), at, n);
        step = reader.Got(n);
    }
    if (step != zu::ResponseReader::Step::Done) return 0;
    const zu::RespHead head = reader.Head();
    if (head.packSize < 8 || head.packSize > capacity) __builtin_trap();
    const std::int32_t count = zu::SearchRecordCount(head.packSize);
    if (count < 0 || 8 + std::size_t(count) * zu::kRecordFileInfoSize > head.packSize) __builtin_trap();
    unsigned sum = 0;
    for (std::size_t i = 8; i < 8 + std::size_t(count) * zu::kRecordFileInfoSize; ++i) sum += buffer[i];
    return static_cast<int>(sum & 0);
}
