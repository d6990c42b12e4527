#include "sdk/media/download_task.h"

namespace zu {

// Filled in with file download.
void* BeginDownloadTask(DeviceBase&, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        FileDataCallback, ZuUserWord) {
    return nullptr;
}
ZuResult EndDownloadTask(void*) { return ERR_NOT_SUPPORTED; }

}  // namespace zu
