// The picture records that follow a picture-stream answer: a 24-byte head
// tagged "0dcH264" at bytes 1 to 7 (byte 0 is anything), nFileLen at offset
// 8 and the extension's length at 12 (both little-endian), the extension,
// then nFileLen rounded up to whole 8 bytes of picture.  The reader does no
// I/O: it says where the next bytes go and how many it wants.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu {

constexpr std::size_t kPictureHeadSize = 24;
constexpr std::size_t kPictureBufferSize = 102400;

class PictureRecordReader {
public:
    enum class Event {
        More,     // nothing complete yet
        Picture,  // a picture is in the buffer: Length() bytes
        BadHead,  // 24 bytes that are no record head were dropped
        Skipped,  // a record too long for the buffer was read and dropped
    };

    // buffer: capacity bytes for the picture; also where dropped bytes land.
    PictureRecordReader(unsigned char* buffer, std::size_t capacity);

    std::size_t Want() const;
    unsigned char* Next();
    // n bytes (at most Want()) have arrived at Next().
    Event Got(std::size_t n);
    std::uint32_t Length() const { return fileLength_; }

private:
    enum class Stage { Head, Extension, Picture, Skip };
    // Moves past stages with nothing left to read; the event of a record
    // that is complete with them.
    Event Settle();

    unsigned char* buffer_;
    std::size_t capacity_;
    unsigned char head_[kPictureHeadSize] = {};
    Stage stage_ = Stage::Head;
    std::uint64_t have_ = 0;  // of the current stage
    std::uint64_t need_ = kPictureHeadSize;
    std::uint32_t fileLength_ = 0;
    std::uint64_t padded_ = 0;
};

}  // namespace zu
