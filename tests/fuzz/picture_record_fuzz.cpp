// Picture records, cut into pieces, read into a buffer of an exact size (a
// byte written past it is an overrun); every picture must fit the buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "sdk/media/wire/picture_record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const std::size_t kCapacities[] = {8, 64, 4096, zu::kPictureBufferSize};
    const std::size_t capacity = kCapacities[data[0] & 3];
    ++data, --size;
    std::vector<unsigned char> buffer(capacity);
    zu::PictureRecordReader reader(buffer.data(), capacity);
    fuzz::Pieces in(data, size);
    while (!in.Empty()) {
        const std::size_t want = reader.Want();
        if (want == 0) __builtin_trap();  // a reader that wants nothing would spin
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(want, &at);
        std::memcpy(reader.Next(), at, n);
        if (reader.Got(n) == zu::PictureRecordReader::Event::Picture && reader.Length() > capacity) __builtin_trap();
    }
    return 0;
}
