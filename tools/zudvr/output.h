// Where zudvr writes: results on standard output, which nothing else in the
// process may write to once a command runs (the library's own diagnostic
// lines go to standard error then); everything else on standard error.
// Every command takes --json, --quiet and --verbose, whose rules live here.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace zudvr {

class JsonWriter;

struct OutputMode {
    bool json = false;     // results as JSON
    bool quiet = false;    // no progress, no notes: results and errors only
    bool verbose = false;  // notes of the steps too (the open's report)
};
OutputMode& Mode();

// Keeps standard output for Results() alone from here on.
void ReserveStandardOutput();
std::FILE* Results();

// An error on standard error, prefixed "zudvr: "; never silenced.
void Complain(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// A note on standard error, prefixed "zudvr: ": left out with --quiet.
void Note(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The same, with --verbose only.
void Detail(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A command's result: the text line (a line end is added), or with --json
// one object {"result":0, fields...}.  With data on standard output (--out
// -) the text goes to standard error as a note instead.
void EmitResult(const std::string& text, const std::function<void(JsonWriter&)>& fields, bool dataOnStdout = false);

// A failed request's result with --json: {"result":code,"resultName":...,
// "error":message} on standard output, beside the message on standard error.
void EmitFailure(std::int32_t code, const std::string& message);

}  // namespace zudvr
