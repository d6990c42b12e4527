/*
 * Routes what zudvr prints: results to one stream, messages to standard error, both governed by
 * the shared OutputMode. Complain, Note and Detail differ only in the mode test before they reach
 * Message, and EmitResult and EmitFailure choose between text and JSON.
 */
#include "output.h"

#include <cstdarg>
#include <cstdint>

#include "ZuDvrNet.h"
#include "json_writer.h"
#include "platform/console.h"

namespace zudvr {

namespace {
std::FILE* g_results = nullptr;

void Message(const char* format, va_list args) {
    // Pushes out buffered results first, so that results and messages keep their order when both
    // streams end in the same place.
    std::fflush(Results());
    std::fputs("zudvr: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
}  // namespace

OutputMode& Mode() {
    static OutputMode mode;
    return mode;
}

void ReserveStandardOutput() {
    // The test makes a repeated call harmless: standard output is diverted once, and Results()
    // falls back to stdout until then.
    if (!g_results) g_results = plat::DivertStandardOutput();
}

std::FILE* Results() { return g_results ? g_results : stdout; }

void Complain(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Message(format, args);
    va_end(args);
}

void Note(const char* format, ...) {
    if (Mode().quiet) return;
    va_list args;
    va_start(args, format);
    Message(format, args);
    va_end(args);
}

void Detail(const char* format, ...) {
    if (!Mode().verbose || Mode().quiet) return;
    va_list args;
    va_start(args, format);
    Message(format, args);
    va_end(args);
}

void EmitResult(const std::string& text, const std::function<void(JsonWriter&)>& fields, bool dataOnStdout) {
    // Data on standard output wins over --json: no object is written then, and the text becomes a
    // note, which --quiet drops.
    if (Mode().json && !dataOnStdout) {
        JsonWriter json(Results());
        json.BeginObject().Field("result", 0);
        if (fields) fields(json);
        json.EndObject().Finish();
    } else if (dataOnStdout) {
        Note("%s", text.c_str());
    } else {
        std::fprintf(Results(), "%s\n", text.c_str());
    }
    std::fflush(Results());
}

void EmitFailure(std::int32_t code, const std::string& message) {
    Complain("%s", message.c_str());
    if (!Mode().json) return;
    JsonWriter json(Results());
    json.BeginObject().Field("result", code).Field("resultName", ZuResultName(code)).Field("error", message);
    json.EndObject().Finish();
    std::fflush(Results());
}

}  // namespace zudvr
