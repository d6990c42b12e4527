// The recorder's own commands that the API and MQTT both give: a picture,
// PTZ, the shut-down order.
#pragma once
#include <cstdint>
#include <string>

#include "recorders/recorder.h"

namespace zugw {

// The channel's picture as the recorder sent it (JPEG on the recorders).
ZuResult TakeSnapshot(Recorder& r, int channel, std::string* picture);
bool IsJpeg(const std::string& picture);
ZuResult MovePtz(Recorder& r, int channel, std::int32_t word1, std::int32_t word2);
ZuResult OrderShutdown(Recorder& r, std::int32_t mode);

}  // namespace zugw
