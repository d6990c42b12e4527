// Picture streams: per channel (0 to 15), the recorder's picture records
// handed one by one to the channel's picture callback by the slot's thread.
// No export reaches them; slot 38 stores the callback, slot 39 starts the
// stream, and the device's end stops it.
#pragma once
#include <cstdint>
#include <memory>

#include "ZuDvrNet.h"

namespace zu {

class DeviceBase;

// The picture callback: the device, the picture and its length, the value
// 1, the user word and the channel.  The picture is valid only during the call.
typedef void(ZU_STDCALL* PictureDataCallback)(DeviceHandle device, unsigned char* data, std::int32_t length,
                                              std::int32_t kind, ZuUserWord user, std::int32_t channel);

class PictureStreams {
public:
    explicit PictureStreams(DeviceBase& device);
    ~PictureStreams();  // stops every channel: the device may go after it
    PictureStreams(const PictureStreams&) = delete;
    PictureStreams& operator=(const PictureStreams&) = delete;

    // A channel outside 0 to 15 gives ERR_INVALID_ARG.
    std::int32_t SetCallback(std::int32_t channel, PictureDataCallback callback);
    // 0, or -1 for every failure of the request.
    std::int32_t StartPictures(std::int32_t channel, std::int32_t mode, ZuUserWord user);

private:
    class Slot;
    std::unique_ptr<Slot> slots_[RECORD_CHANNEL_SLOTS];
};

}  // namespace zu
