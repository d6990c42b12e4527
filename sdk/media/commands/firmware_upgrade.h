// The firmware upgrade: started from the caller's thread, carried out on the
// device's upgrade worker over the upgrade connection; every step is
// reported to the application's window through the upgrade notice.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"

namespace zu {

class DevSocket;
class ManageThread;
struct TaskNotice;

class FirmwareUpgrade {
public:
    static constexpr std::size_t kChunkSize = 10240;
    static constexpr std::size_t kHeaderBlockSize = 1024;
    static constexpr long kAnswerWaitSeconds = 5;
    // The data's bound: one wait for room, and the size at this rate.
    static constexpr std::uint32_t kUploadBaseMs = 10000;
    static constexpr std::uint32_t kMinUploadBytesPerSecond = 16384;
    static constexpr std::uint32_t kDonePauseMs = 12000;

    FirmwareUpgrade(ManageThread& worker, TaskNotice& notice, DevSocket& connection);
    // The worker ends before this object, which its routine uses.
    ~FirmwareUpgrade();
    FirmwareUpgrade(const FirmwareUpgrade&) = delete;
    FirmwareUpgrade& operator=(const FirmwareUpgrade&) = delete;

    // 0 once the worker runs; ERR_UPGRADE_BUSY while an upload runs or when
    // the worker cannot start; ERR_INVALID_ARG for a path longer than the
    // notice holds.
    std::int32_t StartUpload(const char* path, ZuWindowHandle window, std::uint32_t message);

private:
    static std::int32_t Routine(void* self);
    static void Wake(void* self);
    void Run();
    void Report(std::uint32_t code, std::intptr_t value);

    ManageThread& worker_;
    TaskNotice& notice_;
    DevSocket& connection_;
};

}  // namespace zu
