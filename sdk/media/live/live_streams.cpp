#include "sdk/media/live/live_streams.h"

#include <new>

#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/live/live_request.h"

namespace zu {

std::int32_t LiveStreams::StartChannel(std::int32_t channel, std::int32_t streamWord1, std::int32_t streamWord2,
                                const char* text1, const char* text2) {
    retired_.Reap(false);
    ScopedLock hold(&channelLocks_[channel]);
    if (Has(channel)) return ERR_ALREADY_STARTED;
    const DevSocket* control = device_.ControlSocket();
    if (!control) return ERR_NO_CONTROL_SOCKET;
    DevSocket* stream = new (std::nothrow) DevSocket();
    if (!stream) return ERR_NO_RESOURCES;
    stream->SetAddress(control->Address(), control->Port());
    stream->SetType(control->DeviceType(), control->DeviceSubType());
    stream->SetOwner(static_cast<DeviceHandle>(&device_), channel);
    Attach(channel, stream);

    std::uint32_t id1 = 0, id2 = 0;
    std::int32_t r = RequestLiveStream(*stream, channel, streamWord1, streamWord2, text1, text2, &id1, &id2);
    if (r != 0) {
        Detach(channel);
        stream->Close();
        delete stream;
        return r;
    }
    records_[channel].streamId1.store(id1);
    records_[channel].streamId2.store(id2);
    records_[channel].active.store(1);
    return 0;
}

std::int32_t LiveStreams::Stop(std::int32_t channel) {
    records_[channel].active.store(0);
    retired_.Reap(false);
    DevSocket* stream = nullptr;
    {
        // Out of its slot first: no registration reaches it while it goes.
        // The lock is not held while the thread is waited for, so that a
        // callback of that thread may still start or stop a channel.
        ScopedLock hold(&channelLocks_[channel]);
        stream = Detach(channel);
    }
    if (!stream) return ERR_NOT_STARTED;
    stream->StopReceiving();
    // Inside one of the device's callbacks the stop did not wait: the object
    // lives on until its thread has ended.
    if (device_.InOwnCallback()) {
        retired_.Keep(stream);
    } else {
        delete stream;
    }
    return 0;
}

void LiveStreams::StopAll() {
    for (std::int32_t channel = 0; channel < CHANNEL_SLOTS; ++channel)
        if (Has(channel)) Stop(channel);
    retired_.Reap(true);
}

bool LiveStreams::Has(std::int32_t channel) const {
    ScopedLock sink(&sinkLock_);
    return streams_[channel] != nullptr;
}

void LiveStreams::Attach(std::int32_t channel, DevSocket* stream) {
    ScopedLock sink(&sinkLock_);
    streams_[channel] = stream;
    if (callbacks_[channel]) stream->SetSink(contexts_[channel], callbacks_[channel]);
}

DevSocket* LiveStreams::Detach(std::int32_t channel) {
    ScopedLock sink(&sinkLock_);
    DevSocket* stream = streams_[channel];
    streams_[channel] = nullptr;
    return stream;
}

std::int32_t LiveStreams::SetCallback(std::int32_t channel, ZuUserWord context, RealDataCallback callback) {
    // Not under the channel lock: a callback may change itself from the
    // receive thread while another thread waits in a stop for that thread.
    ScopedLock sink(&sinkLock_);
    callbacks_[channel] = callback;
    contexts_[channel] = context;
    if (DevSocket* stream = streams_[channel]) stream->SetSink(context, callback);
    return 0;
}

}  // namespace zu
