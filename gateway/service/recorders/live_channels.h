// The live streams of one recorder's channels, as the media engine starts
// and stops them: one recorder stream per channel, its bytes handed on, and
// its loss reported once, whether the library saw it or the device was
// closed under it.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ZuDvrNet.h"

namespace zugw {

class Recorder;

class LiveChannels {
public:
    using DataFn = std::function<void(const std::uint8_t* data, size_t length)>;
    using LostFn = std::function<void()>;

    explicit LiveChannels(Recorder& recorder);

    // The library's result (0: streaming).  onData runs on the library's
    // receive thread; onLost at most once per successful start.
    ZuResult Start(int channel, DataFn onData, LostFn onLost);
    void Stop(int channel);

    // The device of this open was closed: its streams are over.
    void DeviceClosed(DeviceHandle device);

private:
    struct Stream {
        DeviceHandle device = nullptr;
        DataFn onData;
        LostFn onLost;
        std::atomic<bool> ended{false};  // lost (reported) or stopped
    };
    struct Slot {
        LiveChannels* owner = nullptr;
        int channel = 0;
        std::mutex startStop;  // one start or stop of the channel at a time; other channels go on
        std::mutex lock;
        std::shared_ptr<Stream> current;
    };
    static void ZU_STDCALL OnBlock(DeviceHandle device, int32_t channel, int32_t kind, unsigned char* data,
                                   int32_t length, ZuUserWord context);
    static void ReportLost(const std::shared_ptr<Stream>& s);

    Recorder& recorder_;
    std::array<Slot, CHANNEL_SLOTS> slots_;
};

}  // namespace zugw
