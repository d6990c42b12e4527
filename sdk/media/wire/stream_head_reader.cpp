/*
 * Gathers a stream's opening answer in one buffer: Got judges the 8-byte head first, then raises
 * want_ to what the form still needs while have_ keeps counting from the start.
 */
#include "sdk/media/wire/stream_head_reader.h"

namespace zu {

StreamHeadReader::Step StreamHeadReader::Got(std::size_t n) {
    have_ += n;
    if (have_ < want_) return Step::More;
    if (headIn_) {
        if (form_ != Form::Picture) total_ = GetLE32(buffer_ + kRespHeadSize);
        return Step::Taken;
    }
    headIn_ = true;
    const RespHead h = ReadRespHead(buffer_);
    if (h.errorcode != 0) return Step::Refused;
    switch (form_) {
    case Form::Task:
        if (h.packSize <= kRespHeadSize) return Step::Refused;
        want_ = kRespHeadSize + kSizeField;
        return Step::More;
    case Form::RecordData:
        want_ = kRespHeadSize + kSizeField;
        return Step::More;
    case Form::Picture:
        // Checked before want_ takes packSize, because buffer_ holds no more than this.
        if (h.packSize > kPictureAnswerLimit) return Step::Refused;
        if (h.packSize <= kRespHeadSize) return Step::Taken;
        want_ = h.packSize;
        return Step::More;
    }
    return Step::Refused;
}

}  // namespace zu
