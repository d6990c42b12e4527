// Voice talk.
#include "sdk/api/export_frame.h"

using namespace zu;
using namespace zu::api;

extern "C" {

// The talk operation itself checks its arguments, after the talk-active test.
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_OpenTalk(DeviceHandle device, TalkParam* param, TalkDataCallback callback,
                                               ZuUserWord user) {
    return Forward(device, true, [&](DeviceBase& d) { return d.OpenTalk(param, callback, user); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CloseTalk(DeviceHandle device, TalkParam* param) {
    // Unlike the opening call, this one tests param before the device is reached.
    return Forward(device, param != nullptr, [&](DeviceBase& d) { return d.CloseTalk(param); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SendAudioData(DeviceHandle device, const void* data, int32_t length,
                                                    int32_t reserved1, int32_t reserved2) {
    // Null data or a negative length is not stopped here and reaches SendAudioData. The two
    // reserved words are passed on too, not dropped as in some other exports.
    return Forward(device, true,
                   [&](DeviceBase& d) { return d.SendAudioData(data, length, reserved1, reserved2); });
}

}  // extern "C"
