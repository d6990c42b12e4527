// The disk format: started from the caller's thread, carried out on the
// device's format worker over the format connection, reported through the
// format notice.
#pragma once
#include <cstdint>

namespace zu {

class DevSocket;
class ManageThread;
struct TaskNotice;

class DiskFormat {
public:
    static constexpr long kAnswerWaitSeconds = 5;

    DiskFormat(ManageThread& worker, TaskNotice& notice, DevSocket& connection, std::int32_t (&arguments)[2]);
    // The worker ends before this object, which its routine uses.
    ~DiskFormat();
    DiskFormat(const DiskFormat&) = delete;
    DiskFormat& operator=(const DiskFormat&) = delete;

    // Starts the worker: 0, ERR_BUSY while a format runs, ERR_THREAD_START.
    std::int32_t FormatHdd(const std::int32_t* arguments);

private:
    static std::int32_t Routine(void* self);
    static void Wake(void* self);
    void Run();

    ManageThread& worker_;
    TaskNotice& notice_;
    DevSocket& connection_;
    std::int32_t (&arguments_)[2];
};

}  // namespace zu
