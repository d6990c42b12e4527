// The recorder family that the library serves (identification type byte 150).
//
// Its operations come in families, one class each in sdk/media/<area>/<family>.{h,cpp}
// (live streams, stream sound, password check, ...).  CDevice26 owns one
// member per family, and each slot it overrides forwards to its family in
// one line; the family holds the operation's state and its protocol.
//
// Adding a family (say "snapshots", slot 37):
//   1. sdk/media/commands/snapshots.h/.cpp: class Snapshots { explicit
//      Snapshots(DeviceBase& device); std::int32_t Take(...); state... };
//      it reaches the device only through DeviceBase's public interface
//      (ControlSocket() for the address, InOwnCallback(), the handle
//      static_cast<DeviceHandle>(&device) for callbacks).
//   2. here: #include "sdk/media/commands/snapshots.h", a member
//      `Snapshots snapshots_{*this};` below, and the override
//      `std::int32_t Snapshot(std::int32_t ch, char* b, std::int32_t* n) override
//       { return snapshots_.Take(ch, b, n); }`.
//   3. A family that runs callbacks on a thread of its own builds it on
//      ReceiverThread (sdk/device/receiver_thread.h) with the device as the
//      owner, and stops it in its destructor; ~CDevice26 needs no change.
#pragma once
#include <cstdint>

#include "sdk/device/dvr_device.h"
#include "sdk/media/wire/command_layouts.h"
#include "sdk/media/commands/commands.h"
#include "sdk/media/commands/config_block.h"
#include "sdk/media/commands/disk_format.h"
#include "sdk/media/recordings/download.h"
#include "sdk/media/commands/firmware_upgrade.h"
#include "sdk/media/live/live_streams.h"
#include "sdk/media/commands/password_check.h"
#include "sdk/media/exchange/transact.h"
#include "sdk/media/recordings/picture_stream.h"
#include "sdk/media/recordings/record_data.h"
#include "sdk/media/recordings/search.h"
#include "sdk/media/live/stream_sound.h"
#include "sdk/media/talk/voice_talk.h"

namespace zu {

class CDevice26 : public DvrDevice {
public:
    CDevice26();
    ~CDevice26() override;

    // The documented name of the exchange (sdk/media/exchange/transact.h).
    static std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds) {
        return zu::Transact(connection, buffer, length, bufferSize, connectFirst, waitSeconds);
    }

    std::int32_t StartRealAV(std::int32_t, std::int32_t channel, std::int32_t, std::int32_t, std::int32_t word1,
                             std::int32_t word2, const char* text1, const char* text2) override {
        return live_.StartChannel(channel, word1, word2, text1, text2);
    }
    std::int32_t SetRealDataCallBack(std::int32_t channel, ZuUserWord context, RealDataCallback callback) override {
        return live_.SetCallback(channel, context, callback);
    }
    std::int32_t StopRealAV(std::int32_t channel) override { return live_.Stop(channel); }
    std::int32_t OpenStreamSound(std::int32_t channel) override { return sound_.Switch(channel, true); }
    std::int32_t CloseStreamSound(std::int32_t channel) override { return sound_.Switch(channel, false); }
    std::int32_t CheckAdminPwd(const char* user, const char* password, std::int32_t) override {
        return password_.Check(user, password);
    }
    std::int32_t SearchAVFileList(std::int32_t selectorA, std::tm* start, std::tm* end, FileNameList*,
                                  std::int32_t selectorB, RecordFileResult* result) override {
        return search_.Run(selectorA, start, end, selectorB, result);
    }
    std::int32_t SetFileDataCallBackVMS(ZuUserWord user, FileDataCallback callback) override {
        return download_.SetCallback(user, callback);
    }
    std::int32_t VodDownloadClipVMS(const char* name, std::int32_t word1, std::int32_t word2, std::int32_t word3,
                                    std::int32_t word4) override {
        return download_.StartClip(name, word1, word2, word3, word4);
    }
    std::int32_t StopDownLoadVideoFile() override { return download_.Stop(); }
    std::int32_t SetRecordDataCallBack(std::int32_t channel, RecordDataCallback callback, ZuUserWord user) override {
        return record_.SetCallback(channel, callback, user);
    }
    std::int32_t GetRecordDataByTime(std::int32_t channel, ZuSystemTime start, ZuSystemTime end) override {
        return record_.Request(channel, start, end);
    }
    std::int32_t StopRecordData(std::int32_t channel) override { return record_.Stop(channel); }
    std::int32_t SetChannelWord(std::int32_t channel, std::int32_t, std::uintptr_t value) override {
        return pictures_.SetCallback(channel, reinterpret_cast<PictureDataCallback>(value));
    }
    std::int32_t StartPictureStream(std::int32_t channel, std::int32_t mode, ZuUserWord user) override {
        return pictures_.StartPictures(channel, mode, user);
    }

    std::int32_t PZTAction(std::int32_t* words, std::int32_t channel, std::int32_t) override {
        return commands_.PZTAction(words, channel);
    }
    std::int32_t ShutDownMachine(std::int32_t mode) override { return commands_.ShutDownMachine(mode); }
    std::int32_t GetChannelColor(void* block) override { return commands_.Exchange(kGetColourCommand, block); }
    std::int32_t SetChannelColor(void* block) override { return commands_.Exchange(kSetColourCommand, block); }
    std::int32_t GetDeviceDataTime(void* block) override { return commands_.Exchange(kGetTimeCommand, block); }
    std::int32_t SetDeviceDataTime(void* block) override { return commands_.Exchange(kSetTimeCommand, block); }
    std::int32_t GetAccessRight(void* block) override { return commands_.Exchange(kGetAccessCommand, block); }
    std::int32_t SetAccessRight(void* block) override { return commands_.Exchange(kSetAccessCommand, block); }
    std::int32_t Snapshot(std::int32_t channel, char* buffer, std::int32_t* length) override {
        return commands_.Snapshot(channel, buffer, length);
    }
    std::int32_t GetVideoFileCalendar(DvrDate date, std::int32_t, std::int32_t* calendar) override {
        return commands_.GetVideoFileCalendar(date, calendar);
    }
    std::int32_t GetAllConfigParaEx(ConfigBlock* block) override { return config_.Read(block); }
    std::int32_t SetAllConfigParaEx(ConfigBlock* block) override { return config_.Write(block); }
    std::int32_t FormatHdd(std::int32_t* arguments) override { return format_.FormatHdd(arguments); }
    std::int32_t OpenTalk(TalkParam* param, TalkDataCallback callback, ZuUserWord user) override {
        return talk_.Open(param, callback, user);
    }
    std::int32_t CloseTalk(TalkParam* param) override { return talk_.Close(param); }
    std::int32_t SendAudioData(const void* data, std::int32_t length, std::int32_t, std::int32_t) override {
        return talk_.Send(data, length);
    }
    std::int32_t UpdateFiletoDvr(const char* path, ZuWindowHandle window, std::uint32_t message) override {
        return upgrade_.StartUpload(path, window, message);
    }

    // True while the channel holds a stream connection (streaming or lost).
    bool HasStream(std::int32_t channel) const { return live_.Has(channel); }

protected:
    // The operation families, in the order they are built.
    LiveStreams live_{*this};
    StreamSound sound_{*this, live_};
    PasswordCheck password_{*this};
    RecordSearch search_{*this};
    VoiceTalk talk_{*this};
    DeviceCommands commands_{*this};
    ConfigBlockTransfer config_{*this};
    // The two workers' families: their destructors stop the workers before
    // anything their routines use goes.
    DiskFormat format_{formatWorker_, formatNotice_, formatSocket_, formatArgs_};
    FirmwareUpgrade upgrade_{upgradeWorker_, upgradeNotice_, upgradeSocket_};
    // The recordings' threads: stopped by their destructors, before the
    // device's members they use go.
    DeviceDownload download_{*this, downloadSocket_};
    RecordStreams record_{*this};
    PictureStreams pictures_{*this};
};

}  // namespace zu
