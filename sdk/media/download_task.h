// Independent download tasks: each with its own connection, thread and callback.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"
#include "sdk/device/device_base.h"

namespace zu {

void* BeginDownloadTask(DeviceBase& device, const char* fileName, std::int32_t word1, std::int32_t word2,
                        std::int32_t word3, std::int32_t word4, FileDataCallback callback, ZuUserWord user);
ZuResult EndDownloadTask(void* task);

}  // namespace zu
