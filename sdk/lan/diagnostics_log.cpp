#include "sdk/lan/diagnostics_log.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/exe_path.h"
#include "platform/sync.h"
#include "sdk/device/scoped_lock.h"

namespace zu {

namespace {
constexpr std::size_t kFolderLimit = kExePathLimit + 1;

struct FolderOverride {
    plat::CriticalSection lock;
    char folder[kFolderLimit] = {};
};

FolderOverride& Override() {
    static FolderOverride o;
    return o;
}

// The folder of the log, with its trailing separator.
void LogFolder(char* out, std::size_t size) {
    FolderOverride& o = Override();
    {
        ScopedLock hold(&o.lock);
        std::snprintf(out, size, "%s", o.folder);
    }
    if (out[0]) return;
    char exe[kExePathLimit] = {};
    if (!plat::ExecutablePath(exe, sizeof exe)) exe[0] = '\0';
    FolderOf(exe, plat::kDirSeparator, out, size);
}
}  // namespace

void LogFileName(int year, int month, char* out, std::size_t size) {
    std::snprintf(out, size, "Dvrlog_%04d%02d.txt", year, month);
}

void LogTimeLine(const ZuSystemTime& t, char* out, std::size_t size) {
    std::snprintf(out, size, "\t\t%d-%d-%d-%d-%d-%d\n", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

void FolderOf(const char* path, char separator, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    const char* last = path ? std::strrchr(path, separator) : nullptr;
    if (!last) return;
    std::size_t n = static_cast<std::size_t>(last - path) + 1;
    if (n >= size) return;  // cannot hold it: no folder rather than a cut one
    std::memcpy(out, path, n);
    out[n] = '\0';
}

void SetLogFolderForTesting(const char* folder) {
    FolderOverride& o = Override();
    char copy[kFolderLimit];
    std::snprintf(copy, sizeof copy, "%s", folder ? folder : "");
    ScopedLock hold(&o.lock);
    std::memcpy(o.folder, copy, sizeof copy);
}

std::int32_t WriteLog(const char* message) {
    ZuSystemTime now{};
    plat::LocalTime(&now);
    return WriteLogAt(now, message);
}

std::int32_t WriteLogAt(const ZuSystemTime& now, const char* message) {
    char name[32];
    LogFileName(now.wYear, now.wMonth, name, sizeof name);
    char folder[kFolderLimit];
    LogFolder(folder, sizeof folder);
    if (!folder[0]) return 0;  // no folder known: never write into the working directory by accident
    char path[kFolderLimit + sizeof name];
    int n = std::snprintf(path, sizeof path, "%s%s", folder, name);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return 0;

    std::FILE* file = std::fopen(path, "a");
    if (!file) return 0;
    char line[64];
    LogTimeLine(now, line, sizeof line);
    std::fputs(message ? message : "", file);
    std::fputs(line, file);
    std::fclose(file);
    return 1;
}

}  // namespace zu
