/*
 * Holds the library-wide settings object and looks up the values a user may configure. Settings
 * builds the object once, and its constructor turns a fresh GUID into the instance tag.
 * UserSetting works apart from that object: it tries an environment variable, then reads the file
 * that SettingsFilePath names and has SettingInText scan it. Nothing from the file is kept between
 * calls.
 */
#include "sdk/common/library_settings.h"

#include <cstdio>
#include <cstring>

#include <cstdlib>

#include "platform/exe_path.h"
#include "platform/guid.h"
#include "platform/thread.h"
#include "platform/user_config.h"

namespace zu {

void FormatInstanceTag(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
                       const std::uint8_t d4[8], char out[36]) {
    char full[40];
    std::snprintf(full, sizeof full, "%08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(d1), d2, d3, d4[0], d4[1], d4[2], d4[3], d4[4], d4[5],
                  d4[6], d4[7]);
    std::memset(out, 0, 36);
    // Twenty characters are 8 + 1 + 4 + 1 + 4 + 1 = 19 up to the third hyphen, plus the first hex
    // digit of d4[0]. The 16 zero bytes left over terminate the text.
    std::memcpy(out, full, 20);
}

namespace {
std::string Trimmed(const std::string& text) {
    const char* space = " \t\r";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    // The second search cannot fail, as a non-blank character was found above. For " ab " the
    // positions are 1 and 2, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

constexpr std::size_t kSettingsFileLimit = 64 * 1024;  // a settings file, not a data file
}  // namespace

bool SettingInText(const std::string& text, const char* key, std::string* value) {
    bool found = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Moved on before the tests below, since their continue would otherwise read the same line
        // again without end.
        at = end + 1;
        // Without a '#' the search gives npos and the whole line stays. A '#' inside a value cuts
        // the value there.
        line = line.substr(0, line.find('#'));
        const std::size_t equals = line.find('=');
        // The first '=' divides the line, so "a = b=c" gives key a the value "b=c".
        if (equals == std::string::npos || Trimmed(line.substr(0, equals)) != key) continue;
        const std::string v = Trimmed(line.substr(equals + 1));
        // An empty value does not undo an earlier one: "k = a" followed by "k =" still yields "a".
        if (v.empty()) continue;
        *value = v;  // the last line of a key counts
        found = true;
    }
    return found;
}

std::string SettingsFilePath() {
    const char* named = std::getenv(kSettingsFileVariable);
    if (named && *named) return named;
    std::string folder;
    if (!plat::UserConfigFolder(&folder)) return std::string();
    return folder + plat::kDirSeparator + "zudvrnet" + plat::kDirSeparator + "zudvrnet.conf";
}

bool UserSetting(const char* variable, const char* key, std::string* value) {
    const char* env = std::getenv(variable);
    if (env && *env) {
        *value = env;
        return true;
    }
    const std::string path = SettingsFilePath();
    if (path.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::string text;
    char chunk[4096];
    // The limit is tested before each read. With full chunks, 16 reads make 65536 bytes and
    // anything after that is ignored.
    for (std::size_t n; text.size() < kSettingsFileLimit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        text.append(chunk, n);
    std::fclose(f);
    return SettingInText(text, key, value);
}

LibrarySettings::LibrarySettings() {
    plat::Guid g{};
    bool ok = plat::CreateGuid(&g);
    if (!ok) {
        plat::SleepMs(20);
        ok = plat::CreateGuid(&g);
    }
    // If both attempts fail, the tag keeps its initial zeros and reads as an empty text.
    if (ok) FormatInstanceTag(g.data1, g.data2, g.data3, g.data4, instanceTag);
}

const LibrarySettings& Settings() {
    // Built during the library's static set-up, destroyed at unload.
    static const LibrarySettings settings;
    return settings;
}

namespace {
// Forces construction at load rather than at first use.
[[maybe_unused]] const LibrarySettings& g_loadTimeSettings = Settings();
}  // namespace

}  // namespace zu
