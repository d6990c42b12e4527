// The answer to a live-stream request, as a stream connection reads it
// before its receive thread takes over, fed in pieces the first byte
// chooses.  A start succeeds only on an answer whose errorcode is 0, and
// then reports the two identifiers as they came; a refusal leaves them
// alone.
#include <cstdint>

#include "fuzz_input.h"
#include "sdk/media/live/live_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    zu::LiveAnswer answer;
    fuzz::Pieces in(data, size);
    using Step = zu::ResponseReader::Step;
    const Step step = fuzz::Feed(in, answer.Reader(), Step::More);
    const std::uint8_t* sent = data + 1;
    const std::size_t length = size - 1;
    if (step != Step::Done) {
        // Only a head announcing 500 bytes or more is refused, at the head.
        const bool refused = step == Step::Refused;
        if (refused != (length >= 8 && fuzz::LE32(sent) >= 500)) __builtin_trap();
        if (answer.Reader().Received() > 499) __builtin_trap();
        return 0;
    }
    std::uint32_t id1 = 0xDEADBEEFu, id2 = 0xDEADBEEFu;
    const std::int32_t r = answer.Result(&id1, &id2);
    const std::uint32_t packSize = fuzz::LE32(sent);
    if (length < 8 || packSize >= 500 || (packSize >= 8 && packSize > length)) __builtin_trap();
    if (r != static_cast<std::int32_t>(fuzz::LE32(sent + 4))) __builtin_trap();
    if (r != 0) {
        if (id1 != 0xDEADBEEFu || id2 != 0xDEADBEEFu) __builtin_trap();
    } else if (packSize >= 16 && (id1 != fuzz::LE32(sent + 8) || id2 != fuzz::LE32(sent + 12))) {
        // An answer that announces both identifiers was read through them.
        __builtin_trap();
    }
    return 0;
}
