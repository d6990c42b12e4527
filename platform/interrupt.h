// Ctrl-C for the tools: once caught, an interrupt (Ctrl-C, and on POSIX
// also SIGTERM) no longer ends the process but is seen by the tool, which
// can then stop cleanly.  A second interrupt ends the process as usual.
#pragma once
#include <cstdint>

namespace plat {

void CatchInterrupts();
bool Interrupted();
// Waits up to ms milliseconds; true as soon as an interrupt has come.
bool WaitForInterrupt(std::uint32_t ms);

}  // namespace plat
