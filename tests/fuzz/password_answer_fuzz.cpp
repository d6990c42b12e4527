// The answer to the password check, as an open reads it: the exchange's
// answer reader over the 500-byte request block, fed in pieces the first
// byte chooses.  The result is the errorcode of a whole answer, or a
// receive failure.
#include <cstdint>
#include <memory>

#include "ZuDvrNet.h"
#include "fuzz_input.h"
#include "sdk/media/exchange/exchange_answer.h"

namespace {

constexpr std::size_t kBlock = 500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    zu::ExchangeAnswer answer(block.get(), static_cast<std::int32_t>(kBlock));
    fuzz::Pieces in(data, size);
    const bool done = fuzz::Feed(in, answer.Reader(), zu::ResponseReader::Step::More) == zu::ResponseReader::Step::Done;
    const std::int32_t r = done ? zu::ReadRespHead(block.get()).errorcode : ERR_RECEIVE;

    // A whole answer: a head whose packSize fits the block, and as many
    // bytes as it announces.
    const std::uint8_t* sent = data + 1;
    const std::size_t length = size - 1;
    bool whole = length >= 8;
    if (whole) {
        const std::uint32_t packSize = fuzz::LE32(sent);
        whole = packSize <= kBlock && (packSize < 8 || packSize <= length);
    }
    if (whole && r != static_cast<std::int32_t>(fuzz::LE32(sent + 4))) __builtin_trap();
    if (!whole && r != ERR_RECEIVE) __builtin_trap();
    return 0;
}
