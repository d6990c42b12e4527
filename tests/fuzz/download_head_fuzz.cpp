// A download's answer head, both forms: the device download reads the whole
// answer into its 500-byte block (cut into pieces here); a task reads head
// and size over its socket.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "sdk/media/wire/download_wire.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/exchange/stream_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 32768) return 0;
    std::vector<unsigned char> block(zu::kDownloadAnswerLimit, 0);
    zu::ResponseReader reader(block.data(), block.size(), false);
    fuzz::Pieces in(data, size);
    zu::ResponseReader::Step step = zu::ResponseReader::Step::More;
    while (step == zu::ResponseReader::Step::More && !in.Empty()) {
        const std::uint8_t* at = nullptr;
        const std::size_t n = in.Take(reader.Missing(), &at);
        std::memcpy(reader.Next(), at, n);
        step = reader.Got(n);
    }
    if (step == zu::ResponseReader::Step::Done) {
        if (reader.Head().packSize > zu::kDownloadAnswerLimit) __builtin_trap();
        volatile std::int32_t total = zu::DownloadTotalLength(block.data(), reader.Head().packSize);
        (void)total;
    }

    plat::SocketHandle s = fuzz::Carry(data, size);
    std::uint32_t total = 0;
    zu::ReadTaskHead(s, &total, plat::Deadline::Never());
    plat::CloseSocket(s);
    return 0;
}
