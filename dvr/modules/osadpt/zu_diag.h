// The remote-call stack's one visible diagnostic: "<path>(line)[0xCODE]" on
// standard output, naming the source file and line of the reporting step.
#pragma once
#include <cstdint>
#include <cstdio>

namespace zu::vscp {

inline void DiagLine(const char* path, int line, std::int32_t code) {
    std::printf("<%s>(%d)[0x%X]\n", path, line, static_cast<unsigned>(code));
    std::fflush(stdout);
}

}  // namespace zu::vscp

// Each source defines kDiagPath, its path in the source tree.
#define ZU_DIAG(code) ::zu::vscp::DiagLine(kDiagPath, __LINE__, (code))
