// The recorder family that the library serves (identification type byte 150).
#pragma once
#include <atomic>
#include <cstdint>

#include "sdk/device/dvr_device.h"
#include "sdk/media/command_layouts.h"
#include "sdk/media/commands.h"
#include "sdk/media/config_block.h"
#include "sdk/media/disk_format.h"
#include "sdk/media/firmware_upgrade.h"

namespace zu {

// What a successful live-stream start left for the stream sound switch.  The
// identifiers are kept as the recorder sent them.
struct StreamRecord {
    std::atomic<std::uint32_t> streamId1{0};
    std::atomic<std::uint32_t> streamId2{0};
    std::atomic<std::int32_t> active{0};
};

class CDevice26 : public DvrDevice {
public:
    static constexpr std::size_t kSearchBufferSize = 1048576;

    CDevice26();
    ~CDevice26() override;

    // One request/response exchange on a connection (see sdk/media/transact.cpp).
    static std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds);

    bool Valid() const { return searchBuffer_ != nullptr; }

    // Live audio and video (sdk/media/live_stream.cpp, stream_sound.cpp).
    std::int32_t StartRealAV(std::int32_t a, std::int32_t channel, std::int32_t b, std::int32_t c,
                             std::int32_t streamWord1, std::int32_t streamWord2, const char* text1,
                             const char* text2) override;
    std::int32_t StopRealAV(std::int32_t channel) override;
    std::int32_t OpenStreamSound(std::int32_t channel) override;
    std::int32_t CloseStreamSound(std::int32_t channel) override;
    // Password check (sdk/media/password_check.cpp).
    std::int32_t CheckAdminPwd(const char* user, const char* password, std::int32_t reserved) override;

    // Device commands (sdk/media/commands.cpp, config_block.cpp, disk_format.cpp).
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
    // Firmware upgrade (sdk/media/firmware_upgrade.cpp).
    std::int32_t UpdateFiletoDvr(const char* path, ZuWindowHandle window, std::uint32_t message) override {
        return upgrade_.Start(path, window, message);
    }

    const StreamRecord& Stream(std::int32_t channel) const { return streams_[channel]; }

protected:
    std::int32_t StreamSound(std::int32_t channel, bool on);

    unsigned char* searchBuffer_ = nullptr;
    // (the other per-operation state of the later operations joins above)
    StreamRecord streams_[CHANNEL_SLOTS];
    DeviceCommands commands_{*this};
    ConfigBlockTransfer config_{*this};
    // Their destructors stop the workers, before the members the routines use go.
    DiskFormat format_{formatWorker_, formatNotice_, formatSocket_, formatArgs_};
    FirmwareUpgrade upgrade_{upgradeWorker_, upgradeNotice_, upgradeSocket_};
};

}  // namespace zu
