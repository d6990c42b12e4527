// Live audio and video.
#include "sdk/api/export_frame.h"

using namespace zu;
using namespace zu::api;

extern "C" {

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StartRealAV(DeviceHandle device, int32_t a, int32_t channel, int32_t b,
                                                  int32_t c, int32_t streamWord1, int32_t streamWord2,
                                                  const char* text1, const char* text2) {
    // The channel is tested before the device is called because implementations index by it:
    // CDevice26 holds one StreamRecord per channel slot, and its Stream accessor does no range
    // check. The other words and both texts are passed on as given.
    return Forward(device, LiveChannel(channel), [&](DeviceBase& d) {
        return d.StartRealAV(a, channel, b, c, streamWord1, streamWord2, text1, text2);
    });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopRealAV(DeviceHandle device, int32_t channel) {
    return Forward(device, LiveChannel(channel), [&](DeviceBase& d) { return d.StopRealAV(channel); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetRealDataCallBack(DeviceHandle device, int32_t channel,
                                                          ZuUserWord context, RealDataCallback callback) {
    // A null callback is not refused here, unlike in ZU_DVR_NET_SetRecordDataCallBack, which also
    // takes the callback before the user word.
    return Forward(device, LiveChannel(channel),
                   [&](DeviceBase& d) { return d.SetRealDataCallBack(channel, context, callback); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_OpenStreamSound(DeviceHandle device, int32_t channel) {
    // The sound switch works from the stream identifiers that a successful StartRealAV left for
    // the channel.
    return Forward(device, LiveChannel(channel), [&](DeviceBase& d) { return d.OpenStreamSound(channel); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_CloseStreamSound(DeviceHandle device, int32_t channel) {
    return Forward(device, LiveChannel(channel), [&](DeviceBase& d) { return d.CloseStreamSound(channel); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetStreamVolume(DeviceHandle device, int32_t channel, int32_t volume) {
    // Both tests must hold, so a volume of -1 or 65536 fails the condition even on a valid
    // channel.
    return Forward(device, LiveChannel(channel) && InRange(volume, 0, 65535),
                   [&](DeviceBase& d) { return d.SetStreamVolume(channel, volume); });
}

}  // extern "C"
