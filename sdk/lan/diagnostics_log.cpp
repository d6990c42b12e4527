#include "sdk/lan/diagnostics_log.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/exe_path.h"
#include "platform/sync.h"
#include "sdk/common/library_settings.h"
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

// The folder of the log, with its trailing separator; empty for none.
std::string LogFolder() {
    FolderOverride& o = Override();
    std::string folder;
    {
        ScopedLock hold(&o.lock);
        folder = o.folder;
    }
    if (!folder.empty()) return folder;
    // The executable does not move while it runs: asked once.
    static const std::string beside = [] {
        char exe[kExePathLimit] = {};
        if (!plat::ExecutablePath(exe, sizeof exe)) exe[0] = '\0';
        char text[kFolderLimit];
        FolderOf(exe, plat::kDirSeparator, text, sizeof text);
        return std::string(text);
    }();
    std::string setting;
    const bool given = UserSetting(kLogVariable, "log", &setting);
    return ChooseLogFolder(given ? setting.c_str() : nullptr, beside);
}

bool Named(const std::string& setting, const char* word) {
    if (setting.size() != std::strlen(word)) return false;
    for (std::size_t i = 0; i < setting.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(setting[i])) != word[i]) return false;
    return true;
}
}  // namespace

std::string ChooseLogFolder(const char* setting, const std::string& executableFolder) {
    if (!setting || !*setting || Named(setting, "default")) return executableFolder;
    if (Named(setting, "off")) return std::string();
    std::string folder = setting;
    // Either separator ends a folder on Windows.
    if (folder.back() != plat::kDirSeparator && folder.back() != '/') folder += plat::kDirSeparator;
    return folder;
}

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
    // No folder: turned off, or none known (never the working directory by accident).
    const std::string folder = LogFolder();
    if (folder.empty()) return 0;
    const std::string path = folder + name;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return 0;
    // The entry is written by the close in one write, from a buffer here
    // rather than one the C library would allocate (and size by a stat).
    char pending[256];
    std::setvbuf(file, pending, _IOFBF, sizeof pending);
    char line[64];
    LogTimeLine(now, line, sizeof line);
    std::fputs(message ? message : "", file);
    std::fputs(line, file);
    std::fclose(file);
    return 1;
}

}  // namespace zu
