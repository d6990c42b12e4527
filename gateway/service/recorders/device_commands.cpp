/*
 * Wraps single library commands so that each goes through Recorder::Call, which supplies the open
 * device, times the call and records a failure. Without an open device they return ERR_CONNECT and
 * send nothing.
 */
#include "recorders/device_commands.h"

#include <algorithm>

namespace zugw {

namespace {
constexpr std::int32_t kLargestPicture = 204792;  // what one answer carries
}

ZuResult TakeSnapshot(Recorder& r, int channel, std::string* picture) {
    std::string buffer(kLargestPicture, '\0');
    std::int32_t length = 0;
    const ZuResult rc =
        r.Call("Snapshot", [&](DeviceHandle d) { return ZU_DVR_NET_Snapshot(d, channel, buffer.data(), &length); });
    if (rc != 0) return rc;
    // The buffer is cut to the length the library reported, held between 0 and the buffer's size.
    // *picture is written only on success, and may then be empty.
    buffer.resize(static_cast<size_t>(std::clamp<std::int32_t>(length, 0, kLargestPicture)));
    *picture = std::move(buffer);
    return 0;
}

bool IsJpeg(const std::string& p) {
    // A JPEG starts with the bytes FF D8. The casts matter where char is signed, as 0xFF would
    // otherwise compare as -1.
    return p.size() > 2 && static_cast<unsigned char>(p[0]) == 0xFF && static_cast<unsigned char>(p[1]) == 0xD8;
}

ZuResult MovePtz(Recorder& r, int channel, std::int32_t word1, std::int32_t word2) {
    // The array may live on the stack because Call runs the function before it returns.
    std::int32_t words[2] = {word1, word2};
    return r.Call("PZTAction", [&](DeviceHandle d) { return ZU_DVR_NET_PZTAction(d, words, channel, 0); });
}

ZuResult OrderShutdown(Recorder& r, std::int32_t mode) {
    return r.Call("ShutDownMachine", [&](DeviceHandle d) { return ZU_DVR_NET_ShutDownMachine(d, mode); });
}

}  // namespace zugw
