#include "sdk/common/library_settings.h"

#include <cstdio>
#include <cstring>

#include "platform/guid.h"
#include "platform/thread.h"

namespace zu {

void FormatInstanceTag(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
                       const std::uint8_t d4[8], char out[36]) {
    char full[40];
    std::snprintf(full, sizeof full, "%08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(d1), d2, d3, d4[0], d4[1], d4[2], d4[3], d4[4], d4[5],
                  d4[6], d4[7]);
    std::memset(out, 0, 36);
    std::memcpy(out, full, 20);
}

LibrarySettings::LibrarySettings() {
    plat::Guid g{};
    bool ok = plat::CreateGuid(&g);
    if (!ok) {
        plat::SleepMs(20);
        ok = plat::CreateGuid(&g);
    }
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
