// The one library-wide object, built when the library is loaded.
#pragma once
#include <cstdint>
#include <string>

#include "ZuDvrNet.h"
#include "platform/deadline.h"

namespace zu {

struct LibrarySettings {
    std::uint8_t flag = 0;
    std::int32_t socketTimeoutMs = 10000;  // connect time-out of every connection
    std::int32_t unused = 5000;
    char instanceTag[36] = {};             // names this load in trace texts
    std::int32_t zero1 = 0;
    std::int32_t zero2 = 0;

    LibrarySettings();
};

const LibrarySettings& Settings();

// The end of one exported call that starts now: its connect time-out and
// ZU_CALL_BOUND_MS (the public header documents which calls are bounded).
inline plat::Deadline CallDeadline() {
    return plat::Deadline::InMs(static_cast<std::uint32_t>(Settings().socketTimeoutMs) + ZU_CALL_BOUND_MS);
}

// The few settings a user may give the library beyond the call arguments
// (today the diagnostics log's place), read afresh where they are used: the
// environment variable first, then the settings file, whose lines are
// "key = value" ('#' starts a comment).  The file is the one
// ZUDVRNET_SETTINGS names, else zudvrnet/zudvrnet.conf in the user's
// settings folder ($XDG_CONFIG_HOME or ~/.config; %APPDATA% on Windows).
// Empty values count as unset.  True with the value when one is given.
constexpr const char kSettingsFileVariable[] = "ZUDVRNET_SETTINGS";
bool UserSetting(const char* variable, const char* key, std::string* value);
// The settings file's path; empty when the environment names no folder.
std::string SettingsFilePath();
// The value of key in a settings file's text.
bool SettingInText(const std::string& text, const char* key, std::string* value);

// Formats a GUID as the instance tag does and keeps its first 20 characters.
void FormatInstanceTag(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
                       const std::uint8_t d4[8], char out[36]);

}  // namespace zu
