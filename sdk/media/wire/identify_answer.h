// The identification answer (command 10), on bytes alone: always a whole
// 500-byte block, read into the request's place.  The read is identify.cpp's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/media/wire/wire.h"

namespace zu {

constexpr std::size_t kIdentifyAnswerSize = kRequestFrameSize;

// True with the recorder's info word when the block confirms the recorder;
// false leaves *info alone.
bool ReadIdentifyAnswer(const unsigned char* block, std::uint32_t* info);

}  // namespace zu
