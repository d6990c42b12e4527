// The answers that open record data and picture streams, cut into pieces
// the input chooses.  The first byte chooses the form and the pieces.  What
// is taken must be what the head allows.
#include <cstdint>

#include "fuzz_input.h"
#include "sdk/media/wire/stream_head_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 32768) return 0;
    using Reader = zu::StreamHeadReader;
    const Reader::Form form = (data[0] & 1) ? Reader::Form::Picture : Reader::Form::RecordData;
    Reader reader(form);
    fuzz::Pieces in(data, size);
    const Reader::Step step = fuzz::Feed(in, reader, Reader::Step::More);
    if (step == Reader::Step::More) return 0;
    const zu::RespHead h = zu::ReadRespHead(data + 1);  // the pieces start after the first byte
    const bool allowed = h.errorcode == 0 && (form == Reader::Form::RecordData || h.packSize <= Reader::kPictureAnswerLimit);
    if ((step == Reader::Step::Taken) != allowed) __builtin_trap();
    return 0;
}
