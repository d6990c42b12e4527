// Live audio and video: the per-channel start and stop of a device, the
// callback registration, and the connection's stream request (command 3).
#include <cstring>
#include <new>

#include "sdk/common/trace.h"
#include "sdk/device/cdevice26.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/lan/diagnostics_log.h"
#include "sdk/media/wire.h"

namespace zu {

namespace {
constexpr std::size_t kTextWidth = 32;
constexpr long kResponseWaitSeconds = 5;
constexpr int kMaxResponseReads = 3;
constexpr std::size_t kStreamIdOffset = 8;

// The request body; false when a text does not fit its field with a terminator.
bool BuildLiveStreamRequest(unsigned char* block, std::int32_t channel, std::int32_t word1, std::int32_t word2,
                            const char* text1, const char* text2) {
    if ((text1 && std::strlen(text1) >= kTextWidth) || (text2 && std::strlen(text2) >= kTextWidth)) return false;
    BuildHeader(block, kCmdLiveStream);
    unsigned char* body = block + kMsgHeaderSize;
    PutBE32(body + 0, 1);
    PutBE32(body + 4, 16);
    PutBE32(body + 8, 1u << channel);
    PutBE32(body + 12, static_cast<std::uint32_t>(word1));
    PutBE32(body + 16, static_cast<std::uint32_t>(word2));
    PutText(body + 20, kTextWidth, text1);
    PutText(body + 20 + kTextWidth, kTextWidth, text2);
    return true;
}
}  // namespace

std::int32_t DevSocket::StartStream(std::int32_t channel, std::int32_t streamWord1, std::int32_t streamWord2,
                                    const char* text1, const char* text2, std::uint32_t* streamId1,
                                    std::uint32_t* streamId2) {
    if (HasReceiveThread()) return ERR_ALREADY_STARTED;
    if (!Connect()) return ERR_CONNECT;
    unsigned char block[kRequestFrameSize] = {};
    if (!BuildLiveStreamRequest(block, channel, streamWord1, streamWord2, text1, text2)) return ERR_INVALID_ARG;
    if (!SendAll(block, static_cast<std::int32_t>(sizeof block))) return ERR_CONNECT;

    // Only the bytes still missing are asked for: the stream follows the
    // answer on this connection, and its first bytes belong to the callback.
    unsigned char response[kRequestFrameSize] = {};
    std::int32_t have = 0;
    std::int32_t want = static_cast<std::int32_t>(kRespHeadSize);
    bool headIn = false;
    RespHead head{0, 0};
    for (int reads = 0; have < want; ++reads) {
        if (reads == kMaxResponseReads) return ERR_RECEIVE;
        std::int32_t ask = want - have;
        if (have + ask >= static_cast<std::int32_t>(sizeof response)) {
            Trace("申请视频失败: revlen=%d, revSize=%d\n", have, ask);
            return ERR_RECEIVE;
        }
        if (!Receive(response + have, &ask, kResponseWaitSeconds)) return ERR_RECEIVE;
        have += ask;
        if (!headIn && have >= static_cast<std::int32_t>(kRespHeadSize)) {
            headIn = true;
            head = ReadRespHead(response);
            Trace("vms_resp_head errorcode=%d, packSize=%d\n", head.errorcode, static_cast<int>(head.packSize));
            // A head announcing 500 bytes or more is refused by the check
            // above before anything more is read.
            want = head.packSize >= sizeof response ? static_cast<std::int32_t>(sizeof response)
                                                     : static_cast<std::int32_t>(head.packSize);
        }
    }
    if (head.errorcode != 0) return head.errorcode;
    *streamId1 = GetLE32(response + kStreamIdOffset);
    *streamId2 = GetLE32(response + kStreamIdOffset + 4);

    std::int32_t r = StartReceiving();
    if (r != 0) return r;
    WriteLog(kStreamStartedMessage);
    return 0;
}

std::int32_t CDevice26::StartRealAV(std::int32_t, std::int32_t channel, std::int32_t, std::int32_t,
                                    std::int32_t streamWord1, std::int32_t streamWord2, const char* text1,
                                    const char* text2) {
    ReapRetiredStreams(false);
    ScopedLock hold(&channelLocks_[channel]);
    if (streamSockets_[channel]) return ERR_ALREADY_STARTED;
    if (!controlSocket_) return ERR_NO_CONTROL_SOCKET;
    DevSocket* stream = new (std::nothrow) DevSocket();
    if (!stream) return ERR_NO_RESOURCES;
    stream->SetAddress(controlSocket_->Address(), controlSocket_->Port());
    stream->SetType(controlSocket_->DeviceType(), controlSocket_->DeviceSubType());
    stream->SetOwner(static_cast<DeviceBase*>(this), channel);
    AttachStream(channel, stream);

    std::uint32_t id1 = 0, id2 = 0;
    std::int32_t r = stream->StartStream(channel, streamWord1, streamWord2, text1, text2, &id1, &id2);
    if (r != 0) {
        DetachStream(channel);
        stream->Close();
        delete stream;
        return r;
    }
    streams_[channel].streamId1.store(id1);
    streams_[channel].streamId2.store(id2);
    streams_[channel].active.store(1);
    return 0;
}

std::int32_t CDevice26::StopRealAV(std::int32_t channel) {
    streams_[channel].active.store(0);
    return DvrDevice::StopRealAV(channel);
}

std::int32_t DvrDevice::StopRealAV(std::int32_t channel) {
    ReapRetiredStreams(false);
    DevSocket* stream = nullptr;
    {
        // Out of its slot first: no registration reaches it while it goes.
        // The lock is not held while the thread is waited for, so that a
        // callback of that thread may still start or stop a channel.
        ScopedLock hold(&channelLocks_[channel]);
        stream = DetachStream(channel);
    }
    if (!stream) return ERR_NOT_STARTED;
    stream->StopReceiving();
    // Inside one of this device's callbacks the stop did not wait: the
    // object lives on until its thread has ended.
    if (InOwnCallback()) {
        RetireStream(stream);
    } else {
        delete stream;
    }
    return 0;
}

void DvrDevice::StopAllStreams() {
    for (std::int32_t channel = 0; channel < CHANNEL_SLOTS; ++channel)
        if (HasStream(channel)) DvrDevice::StopRealAV(channel);
    ReapRetiredStreams(true);
}

void DvrDevice::RetireStream(DevSocket* stream) {
    ScopedLock sink(&sinkLock_);
    stream->nextRetired = retired_;
    retired_ = stream;
}

void DvrDevice::ReapRetiredStreams(bool wait) {
    // Never joins from inside a callback: the thread asked for might be the
    // caller's own or wait for it.
    if (InOwnCallback()) return;
    DevSocket* done = nullptr;
    {
        ScopedLock sink(&sinkLock_);
        for (DevSocket** at = &retired_; *at;) {
            DevSocket* s = *at;
            if (wait || s->ReceiveEnded()) {
                *at = s->nextRetired;
                s->nextRetired = done;
                done = s;
            } else {
                at = &s->nextRetired;
            }
        }
    }
    while (done) {
        DevSocket* next = done->nextRetired;
        done->StopReceiving();  // joins, then closes
        delete done;
        done = next;
    }
}

bool DvrDevice::HasStream(std::int32_t channel) const {
    ScopedLock sink(&sinkLock_);
    return streamSockets_[channel] != nullptr;
}

void DvrDevice::AttachStream(std::int32_t channel, DevSocket* stream) {
    ScopedLock sink(&sinkLock_);
    streamSockets_[channel] = stream;
    if (streamCallbacks_[channel]) stream->SetSink(streamContexts_[channel], streamCallbacks_[channel]);
}

DevSocket* DvrDevice::DetachStream(std::int32_t channel) {
    ScopedLock sink(&sinkLock_);
    DevSocket* stream = streamSockets_[channel];
    streamSockets_[channel] = nullptr;
    return stream;
}

std::int32_t DvrDevice::SetRealDataCallBack(std::int32_t channel, ZuUserWord context, RealDataCallback callback) {
    // Not under the channel lock: a callback may change itself from the
    // receive thread while another thread waits in a stop for that thread.
    ScopedLock sink(&sinkLock_);
    streamCallbacks_[channel] = callback;
    streamContexts_[channel] = context;
    if (DevSocket* stream = streamSockets_[channel]) stream->SetSink(context, callback);
    return 0;
}

}  // namespace zu
