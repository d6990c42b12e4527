/*
 * Runs at most one live stream per channel and passes its blocks to the callbacks given to Start.
 * Each channel has a fixed Slot whose address is the library's callback context, and a Stream
 * object for each start, so late blocks can be told from current ones. The ended flag decides who
 * reports a loss: the receive callback and DeviceClosed may both notice it, but only the first to
 * set the flag calls onLost. In a slot, startStop is taken before lock, and the stream callbacks
 * run with lock released.
 */
#include "recorders/live_channels.h"

#include "recorders/recorder.h"

namespace zugw {

LiveChannels::LiveChannels(Recorder& recorder) : recorder_(recorder) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].owner = this;
        slots_[i].channel = static_cast<int>(i);
    }
}

void LiveChannels::ReportLost(const std::shared_ptr<Stream>& s) {
    // exchange returns the old value, so of two threads that see the loss together just one gets
    // false and calls onLost. After a Stop the flag is already set and nothing is reported.
    if (s && !s->ended.exchange(true) && s->onLost) s->onLost();
}

void ZU_STDCALL LiveChannels::OnBlock(DeviceHandle device, int32_t, int32_t, unsigned char* data, int32_t length,
                                      ZuUserWord context) {
    Slot& slot = *reinterpret_cast<Slot*>(context);
    // The copied pointer keeps the stream and its callbacks alive for this block even if Stop
    // empties the slot meanwhile.
    std::shared_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> l(slot.lock);
        s = slot.current;
    }
    // A block of an older stream (a device being closed) is not this one's.
    if (!s || s->device != device || s->ended) return;
    // Tested before the length check, as it marks the end of the stream and not a block of data.
    if (length == STREAM_LOST) {
        ReportLost(s);
        return;
    }
    if (length > 0 && data && s->onData) s->onData(data, static_cast<size_t>(length));
}

ZuResult LiveChannels::Start(int channel, DataFn onData, LostFn onLost) {
    if (channel < 0 || channel >= CHANNEL_SLOTS || !recorder_.HasChannel(channel)) return ERR_INVALID_ARG;
    Slot& slot = slots_[channel];
    std::lock_guard<std::mutex> one(slot.startStop);
    {
        // A start after a loss: the library keeps a lost channel started
        // until it is stopped.
        std::lock_guard<std::mutex> l(slot.lock);
        if (slot.current && !slot.current->ended) return ERR_ALREADY_STARTED;
    }
    const RecorderConfig& c = recorder_.Config();
    auto stream = std::make_shared<Stream>();
    stream->onData = std::move(onData);
    stream->onLost = std::move(onLost);
    return recorder_.Call("StartRealAV", [&](DeviceHandle d) {
        ZU_DVR_NET_StopRealAV(d, channel);  // a lost stream's leftovers, if any
        // The device and the slot are set before the library is given the callback, because
        // OnBlock drops a block whose slot is empty or whose device differs.
        stream->device = d;
        {
            std::lock_guard<std::mutex> l(slot.lock);
            slot.current = stream;
        }
        ZU_DVR_NET_SetRealDataCallBack(d, channel, reinterpret_cast<ZuUserWord>(&slot), &LiveChannels::OnBlock);
        ZuResult rc = ZU_DVR_NET_StartRealAV(d, 0, channel, 0, 0, c.streamWord1, c.streamWord2, nullptr, nullptr);
        if (rc != 0) {
            std::lock_guard<std::mutex> l(slot.lock);
            // A start that failed is marked ended, so the caller learns of it from the result
            // alone and never through onLost as well.
            stream->ended = true;
            slot.current.reset();
        }
        return rc;
    });
}

void LiveChannels::Stop(int channel) {
    if (channel < 0 || channel >= CHANNEL_SLOTS) return;
    Slot& slot = slots_[channel];
    std::lock_guard<std::mutex> one(slot.startStop);
    std::shared_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> l(slot.lock);
        s = std::move(slot.current);
    }
    if (!s) return;
    // Set before the library is told to stop, so that blocks still arriving are dropped and the
    // ending is not reported as a loss.
    s->ended = true;
    // The device may have been closed (and reopened) since: its streams
    // ended with it.
    recorder_.Call("StopRealAV", [&](DeviceHandle d) { return d == s->device ? ZU_DVR_NET_StopRealAV(d, channel) : 0; });
}

void LiveChannels::DeviceClosed(DeviceHandle device) {
    // The streams are gathered first and reported afterwards, so no slot lock is held while onLost
    // runs. They stay in their slots marked ended, which lets a later Start replace them.
    std::vector<std::shared_ptr<Stream>> lost;
    for (Slot& slot : slots_) {
        std::lock_guard<std::mutex> l(slot.lock);
        if (slot.current && slot.current->device == device) lost.push_back(slot.current);
    }
    for (const auto& s : lost) ReportLost(s);
}

}  // namespace zugw
