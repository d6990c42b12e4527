// The answers that open a stream on a connection of its own (download
// tasks, record data, picture streams), on bytes alone: the 8-byte head,
// then for a task and record data the announced size behind it, for a
// picture stream the rest of its packSize (at most 10,240 bytes in all, so
// the records behind it stay unread).  Each step asks for an exact count of
// bytes; the loop over a connection is stream_head.cpp's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/media/wire/wire.h"

namespace zu {

class StreamHeadReader {
public:
    enum class Form { Task, RecordData, Picture };
    enum class Step { More, Taken, Refused };
    static constexpr std::size_t kPictureAnswerLimit = 10240;

    explicit StreamHeadReader(Form form) : form_(form) {}

    // The exact count the next step needs, and where it goes.
    std::size_t Missing() const { return want_ - have_; }
    unsigned char* Next() { return buffer_ + have_; }
    // n bytes (1 to Missing()) have arrived at Next().
    Step Got(std::size_t n);
    // Once taken, for a task and record data.
    std::uint32_t TotalLength() const { return total_; }

private:
    static constexpr std::size_t kSizeField = 4;

    Form form_;
    unsigned char buffer_[kPictureAnswerLimit] = {};
    std::size_t have_ = 0;
    std::size_t want_ = kRespHeadSize;
    bool headIn_ = false;
    std::uint32_t total_ = 0;
};

}  // namespace zu
