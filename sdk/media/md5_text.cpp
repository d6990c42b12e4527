#include "sdk/media/md5_text.h"

namespace zu {

// Filled in with the firmware upgrade.
const char* Md5TextOfFile(const char*) { return nullptr; }
const char* Md5TextOfMemory(const void*, std::size_t) { return nullptr; }

}  // namespace zu
