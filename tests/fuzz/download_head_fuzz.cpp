// A download's answer head, both forms: the device download reads the whole
// answer into its 500-byte block, a task reads head and size as a stream's
// opening answer; both cut into pieces the input chooses.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "sdk/media/exchange/response_reader.h"
#include "sdk/media/wire/download_wire.h"
#include "sdk/media/wire/stream_head_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 32768) return 0;
    std::vector<unsigned char> block(zu::kDownloadAnswerLimit, 0);
    zu::ResponseReader reader(block.data(), block.size(), false);
    fuzz::Pieces in(data, size);
    if (fuzz::Feed(in, reader, zu::ResponseReader::Step::More) == zu::ResponseReader::Step::Done) {
        if (reader.Head().packSize > zu::kDownloadAnswerLimit) __builtin_trap();
        volatile std::int32_t total = zu::DownloadTotalLength(block.data(), reader.Head().packSize);
        (void)total;
    }

    zu::StreamHeadReader task(zu::StreamHeadReader::Form::Task);
    fuzz::Pieces again(data, size);
    if (fuzz::Feed(again, task, zu::StreamHeadReader::Step::More) == zu::StreamHeadReader::Step::Taken) {
        const zu::RespHead h = zu::ReadRespHead(data + 1);
        if (h.errorcode != 0 || h.packSize <= 8) __builtin_trap();
    }
    return 0;
}
