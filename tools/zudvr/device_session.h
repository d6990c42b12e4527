// What the device commands of zudvr share: opening the recorder, reporting a
// call's outcome, and the opaque blocks as hexadecimal text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "recorder_target.h"

namespace zudvr {

// Opens the recorder of the command line (or the embedded one of --sim),
// runs work on it, closes it; the exit code of the open's failure or of work.
int RunOnDevice(TargetOptions& target, const std::function<int(DeviceHandle)>& work);

// 0 for a call that succeeded; otherwise a message naming what failed and
// the exit code of the result.
int Outcome(const char* what, std::int32_t result);

std::string ToHex(const unsigned char* data, std::size_t size);
// Exactly size bytes from 2 * size hexadecimal digits; false (with a
// message) otherwise.
bool FromHex(const std::string& text, std::size_t size, std::vector<unsigned char>* out);

}  // namespace zudvr
