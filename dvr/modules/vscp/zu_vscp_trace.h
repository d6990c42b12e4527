// The remote-call stack's trace hook: a module tag ("TRANS", "DPROC",
// "VSCP_DataProc"), a level and a format.  It discards everything.
#pragma once

namespace zu::vscp {

inline void VscpTrace(const char* /*module*/, int /*level*/, const char* /*format*/, ...) {}

}  // namespace zu::vscp
