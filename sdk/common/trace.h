// The library's trace hook.  Trace texts mark steps of the operations; the
// hook discards them, so nothing is ever output through it.
#pragma once

namespace zu {

inline void Trace(const char* /*format*/, ...) {}

}  // namespace zu
