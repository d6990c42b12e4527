/*
 * Cuts a byte stream into picture records. The caller loops: Want gives a count, Next the place,
 * and Got takes what arrived and moves from head to extension to picture or skip. have_ and need_
 * count within the current stage only, so a stage change sets both.
 */
#include "sdk/media/wire/picture_record_reader.h"

#include <cstring>

#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr char kTag[] = "0dcH264";
constexpr std::size_t kTagLength = 7;
}  // namespace

PictureRecordReader::PictureRecordReader(unsigned char* buffer, std::size_t capacity)
    : buffer_(buffer), capacity_(capacity) {}

std::size_t PictureRecordReader::Want() const {
    const std::uint64_t left = need_ - have_;
    switch (stage_) {
    case Stage::Head:
    case Stage::Picture:
        return static_cast<std::size_t>(left);
    case Stage::Extension:
    case Stage::Skip:
        break;
    }
    // Dropped bytes pass through the buffer, a buffer's worth at a time.
    return static_cast<std::size_t>(left < capacity_ ? left : capacity_);
}

unsigned char* PictureRecordReader::Next() {
    switch (stage_) {
    case Stage::Head:
        return head_ + have_;
    case Stage::Picture:
        return buffer_ + have_;
    case Stage::Extension:
    case Stage::Skip:
        break;
    }
    return buffer_;
}

PictureRecordReader::Event PictureRecordReader::Got(std::size_t n) {
    if (n > Want()) n = Want();
    have_ += n;
    if (have_ < need_) return Event::More;
    switch (stage_) {
    case Stage::Head:
        if (std::memcmp(head_ + 1, kTag, kTagLength) != 0) {
            // need_ and the stage stay as they are, so the next 24 bytes are tried as a head; the
            // dropped ones are not searched for a tag.
            have_ = 0;
            return Event::BadHead;
        }
        fileLength_ = GetLE32(head_ + 8);
        // Widened to 64 bits before the addition, so a length near the 32-bit limit cannot wrap to
        // a small one; 13 becomes 16.
        padded_ = (std::uint64_t(fileLength_) + 7) / 8 * 8;
        stage_ = Stage::Extension;
        have_ = 0;
        need_ = GetLE16(head_ + 12);
        return Settle();
    case Stage::Extension:
    case Stage::Picture:
    case Stage::Skip:
        break;
    }
    return Settle();
}

PictureRecordReader::Event PictureRecordReader::Settle() {
    // Loops because a stage may need nothing: with extension and file lengths of 0, the head alone
    // completes an empty picture.
    for (;;) {
        if (have_ < need_) return Event::More;
        const Stage done = stage_;
        have_ = 0;
        switch (done) {
        case Stage::Head:
            return Event::More;
        case Stage::Extension:
            stage_ = padded_ <= capacity_ ? Stage::Picture : Stage::Skip;
            need_ = padded_;
            continue;
        case Stage::Picture:
        case Stage::Skip:
            stage_ = Stage::Head;
            need_ = kPictureHeadSize;
            return done == Stage::Picture ? Event::Picture : Event::Skipped;
        }
    }
}

}  // namespace zu
