// Where zudvr writes its results: standard output, which nothing else in the
// process may write to once a command runs (the library's own diagnostic
// lines go to standard error then).  Messages go to standard error.
#pragma once
#include <cstdio>

namespace zudvr {

// Keeps standard output for Results() alone from here on.
void ReserveStandardOutput();
std::FILE* Results();

// A message on standard error, prefixed "zudvr: ".
void Complain(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace zudvr
