// MD5 digests as 32 lower-case hexadecimal digits.  Each form has one static
// text buffer that its next call overwrites.
#pragma once
#include <cstddef>

namespace zu {

const char* Md5TextOfFile(const char* path);
const char* Md5TextOfMemory(const void* data, std::size_t length);

}  // namespace zu
