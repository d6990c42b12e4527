// The one-shot device commands: PTZ, shut-down, colour, date and time,
// access rights, snapshot and the video calendar.  Each runs on the
// caller's thread on a connection of its own, opened to the address of the
// device's control connection and closed before it returns.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"
#include "sdk/media/wire/command_layouts.h"

namespace zu {

class DeviceBase;

class DeviceCommands {
public:
    static constexpr std::size_t kSnapshotBufferSize = 307200;

    explicit DeviceCommands(const DeviceBase& device) : device_(device) {}

    std::int32_t PZTAction(const std::int32_t words[2], std::int32_t channel);
    std::int32_t ShutDownMachine(std::int32_t mode);
    // The caller's block goes out as the body; a read form copies the same
    // number of bytes back, only on success.
    std::int32_t Exchange(const BlockCommand& command, void* block);
    // Copies the picture into buffer and its length into *length.
    std::int32_t Snapshot(std::int32_t channel, char* buffer, std::int32_t* length);
    std::int32_t GetVideoFileCalendar(DvrDate date, std::int32_t* calendar);

private:
    const DeviceBase& device_;
};

}  // namespace zu
