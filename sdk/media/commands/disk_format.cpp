#include "sdk/media/commands/disk_format.h"

#include "ZuDvrNet.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/manage_thread.h"
#include "sdk/device/task_notice.h"
#include "sdk/media/wire/command_layouts.h"

namespace zu {

namespace {
constexpr std::int32_t kAnswerBytes = 4;
}

DiskFormat::DiskFormat(ManageThread& worker, TaskNotice& notice, DevSocket& connection,
                       std::int32_t (&arguments)[2])
    : worker_(worker), notice_(notice), connection_(connection), arguments_(arguments) {
    worker_.Bind(&DiskFormat::Routine, this);
    worker_.SetWake(&DiskFormat::Wake);
}

DiskFormat::~DiskFormat() { worker_.Stop(); }

std::int32_t DiskFormat::FormatHdd(const std::int32_t* arguments) {
    if (notice_.busy.load()) return ERR_BUSY;
    worker_.Stop();
    arguments_[0] = arguments[0];
    arguments_[1] = arguments[1];
    // Busy before the start: a worker that ends at once must find it set to
    // clear it, or every later format would be refused.
    notice_.busy.store(1);
    if (!worker_.Start()) {
        notice_.busy.store(0);
        return ERR_THREAD_START;
    }
    return 0;
}

std::int32_t DiskFormat::Routine(void* self) {
    static_cast<DiskFormat*>(self)->Run();
    return 0;
}

// A stop that has waited out its bound: the blocked exchange fails at once.
void DiskFormat::Wake(void* self) { static_cast<DiskFormat*>(self)->connection_.Interrupt(); }

void DiskFormat::Run() {
    if (!connection_.Connect()) {
        PostStatus(notice_, STATUS_FORMAT_CONNECT_FAILED, 0);
        notice_.busy.store(0);
        return;
    }
    unsigned char block[kLargeRequestFrameSize] = {};
    BuildHeader(block, kCmdFormat);
    BuildFormatBody(block + kMsgHeaderSize, arguments_[0]);
    if (!connection_.SendAll(block, static_cast<std::int32_t>(kRequestFrameSize))) {
        connection_.Close();
        PostStatus(notice_, STATUS_SEND_FAILED, 0);
        notice_.busy.store(0);
        return;
    }
    std::int32_t n = kAnswerBytes;
    const bool answered = connection_.Receive(block, &n, kAnswerWaitSeconds) && n > 0;
    connection_.Close();
    PostStatus(notice_, STATUS_FORMAT_RESULT, answered ? STATUS_OK : STATUS_FAILED);
    notice_.busy.store(0);
}

}  // namespace zu
