// The tools' terminal and standard streams: secrets typed without echo,
// whether a stream is a terminal, and standard output kept for results.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

// Reads one line from standard input.  On a terminal, echo is switched off
// first and then prompt is shown on standard error, so nothing typed after
// the prompt is echoed.  False at end of input.
bool ReadSecretLine(const std::string& prompt, std::string* line);

enum class StdStream { Input, Output, Error };
bool IsTerminal(StdStream stream);

// Points standard output at standard error and returns a stream on what
// standard output was, so that whatever else in the process prints cannot
// mix into a tool's results.  Null (and nothing changed) on failure.
std::FILE* DivertStandardOutput();

// Bytes written to the stream pass unchanged (no line-end translation).
void SetBinaryMode(std::FILE* stream);

// A write to a pipe whose reader has gone fails with EPIPE instead of
// ending the process, so a tool can end quietly (`zudvr ... | head`).
void IgnoreBrokenPipe();

}  // namespace plat
