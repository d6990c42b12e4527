#pragma once
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

// Frees the names and the entries of a list that the library allocated
// (malloc); count stays as it was.  Always 0.
ZuResult FreeFileList(FileNameList* list);

}  // namespace zu
