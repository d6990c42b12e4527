// The monthly diagnostics log: one entry per live stream start, beside the
// executable unless the user's setting (ZUDVRNET_LOG, or "log" in the
// library's settings file) names another folder or "off".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZuDvrNet.h"

namespace zu {

constexpr std::size_t kExePathLimit = 256;
constexpr const char kStreamStartedMessage[] = "Start a av realtime successed\n";

// Appends the message and its time line; 1 = written, 0 = the file cannot be opened.
std::int32_t WriteLog(const char* message);
// The same, for a given local time.
std::int32_t WriteLogAt(const ZuSystemTime& now, const char* message);

// "Dvrlog_%04d%02d.txt" for the given year and month.
void LogFileName(int year, int month, char* out, std::size_t size);
// "\t\t%d-%d-%d-%d-%d-%d\n" for the given local time.
void LogTimeLine(const ZuSystemTime& t, char* out, std::size_t size);
// The folder part of a path, kept up to and including its last separator
// (empty when it has none).
void FolderOf(const char* path, char separator, char* out, std::size_t size);

constexpr const char kLogVariable[] = "ZUDVRNET_LOG";

// The folder of the log, with its trailing separator, for the user's
// setting (null: none given) and the executable's folder: the folder the
// setting names, the executable's for "default" or none, and empty for
// "off" (no log at all).
std::string ChooseLogFolder(const char* setting, const std::string& executableFolder);

// Where the log goes instead of the executable's folder (tests); a null or
// empty folder restores the executable's folder.  The folder ends with a
// separator.
void SetLogFolderForTesting(const char* folder);

}  // namespace zu
