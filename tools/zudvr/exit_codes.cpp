/*
 * Builds the exit status section of the help from one table, in the table's order.
 */
#include "exit_codes.h"

namespace zudvr {

namespace {
struct ExitCodeDoc {
    ExitCode code;
    const char* meaning;
};
// A new exit code needs a row here to show up in the help; nothing compares the table with the
// enum.
const ExitCodeDoc kExitCodes[] = {
    {kExitOk, "success"},
    {kExitFailure, "a local failure: a file that cannot be read or written, no resources"},
    {kExitUsage, "bad arguments: an unknown command or option, a missing or unusable value"},
    {kExitConnect, "no connection: the host cannot be resolved or reached, or its answer never came"},
    {kExitRefused, "login refused: the recorder did not accept the user and password"},
    {kExitRecorder, "recorder error: the recorder (or the library) answered with an error"},
    {kExitLost, "lost stream: a stream ended before its time or sent nothing, or a transfer came short"},
};
}  // namespace

std::string ExitCodesHelp() {
    std::string text = "Exit status:\n";
    // The code converts to int, so the first row reads "  0  success".
    for (const ExitCodeDoc& d : kExitCodes) text += "  " + std::to_string(d.code) + "  " + d.meaning + "\n";
    return text;
}

}  // namespace zudvr
