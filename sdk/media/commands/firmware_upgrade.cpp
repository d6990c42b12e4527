#include "sdk/media/commands/firmware_upgrade.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/deadline.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/manage_thread.h"
#include "sdk/device/task_notice.h"
#include "sdk/media/wire/command_layouts.h"
#include "sdk/media/exchange/transact.h"

namespace zu {

namespace {
constexpr std::uint32_t kChunkPauseMs = 1;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

plat::Deadline UploadDeadline(std::uint32_t size) {
    const std::uint64_t ms = FirmwareUpgrade::kUploadBaseMs +
                             std::uint64_t{size} * 1000 / FirmwareUpgrade::kMinUploadBytesPerSecond;
    return plat::Deadline::InMs(ms > plat::Deadline::kLongestMs ? plat::Deadline::kLongestMs
                                                                 : static_cast<std::uint32_t>(ms));
}
}  // namespace

FirmwareUpgrade::FirmwareUpgrade(ManageThread& worker, TaskNotice& notice, DevSocket& connection)
    : worker_(worker), notice_(notice), connection_(connection) {
    worker_.Bind(&FirmwareUpgrade::Routine, this);
    worker_.SetWake(&FirmwareUpgrade::Wake);
}

FirmwareUpgrade::~FirmwareUpgrade() { worker_.Stop(); }

std::int32_t FirmwareUpgrade::StartUpload(const char* path, ZuWindowHandle window, std::uint32_t message) {
    if (notice_.busy.load()) return ERR_UPGRADE_BUSY;
    if (std::strlen(path) >= sizeof notice_.localPath) return ERR_INVALID_ARG;
    // Ends the pause of an upload that is over, without its done report.
    worker_.Stop();
    std::memset(notice_.localPath, 0, sizeof notice_.localPath);
    std::memcpy(notice_.localPath, path, std::strlen(path));
    std::memset(notice_.remotePath, 0, sizeof notice_.remotePath);
    std::memcpy(notice_.remotePath, kUpgradeRemoteName, sizeof kUpgradeRemoteName);
    notice_.window = window;
    notice_.message = message;
    // Busy before the start: a routine that fails at once must find it set
    // to clear it, or every later upgrade would be refused.
    notice_.busy.store(1);
    if (!worker_.Start()) {
        notice_.busy.store(0);
        return ERR_UPGRADE_BUSY;
    }
    return 0;
}

std::int32_t FirmwareUpgrade::Routine(void* self) {
    static_cast<FirmwareUpgrade*>(self)->Run();
    return 0;
}

// A stop that has waited out its bound: a send or receive blocked on the
// recorder fails at once (the quit event has already ended any pause).
void FirmwareUpgrade::Wake(void* self) { static_cast<FirmwareUpgrade*>(self)->connection_.Interrupt(); }

void FirmwareUpgrade::Report(std::uint32_t code, std::intptr_t value) { PostStatus(notice_, code, value); }

void FirmwareUpgrade::Run() {
    File file(std::fopen(notice_.localPath, "rb"));
    long measured = -1;
    if (file && std::fseek(file.get(), 0, SEEK_END) == 0) measured = std::ftell(file.get());
    if (!file || measured < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        Report(STATUS_FILE_OPEN_FAILED, 0);
        notice_.busy.store(0);
        return;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(measured);
    Report(STATUS_FILE_SIZE, static_cast<std::intptr_t>(size));

    // The connect and the two opening exchanges end within one call's bound,
    // as every exchange does; the data then within a time of its size.
    connection_.SetDeadline(CallDeadline());
    if (!connection_.Connect()) {
        Report(STATUS_CONNECT_FAILED, 0);
        notice_.busy.store(0);
        return;
    }
    // One chunk's room: the request, the header block and every data chunk
    // pass through it in turn.
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[kChunkSize]);
    if (!work) {
        connection_.Close();
        Report(ZU_STATUS_NO_MEMORY, 0);
        notice_.busy.store(0);
        return;
    }
    unsigned char* buffer = work.get();
    auto exchange = [&](std::int32_t length) {
        std::int32_t r =
            Transact(connection_, buffer, &length, static_cast<std::int32_t>(kChunkSize), false, kAnswerWaitSeconds);
        return r != 0 ? r : ReadRespHead(buffer).errorcode;
    };
    auto fail = [&](std::uint32_t code, std::intptr_t value) {
        connection_.Close();
        Report(code, value);
        notice_.busy.store(0);
    };
    // An exchange that failed because its bound ran out.
    auto failExchange = [&](std::int32_t r) {
        if (connection_.Deadline().Expired()) return fail(STATUS_FAILED, static_cast<std::intptr_t>(size));
        fail(static_cast<std::uint32_t>(r), 0);
    };

    std::memset(buffer, 0, kRequestFrameSize);
    BuildHeader(buffer, kCmdUpgrade);
    BuildUpgradeBody(buffer + kMsgHeaderSize, notice_.remotePath, size);
    std::int32_t r = exchange(static_cast<std::int32_t>(kRequestFrameSize));
    if (r != 0) return failExchange(r);

    if (std::fread(buffer, 1, kHeaderBlockSize, file.get()) < kHeaderBlockSize)
        return fail(STATUS_FAILED, static_cast<std::intptr_t>(size));
    r = exchange(static_cast<std::int32_t>(kHeaderBlockSize));
    if (r != 0) return failExchange(r);

    // The whole file from its first byte, never more than the size that was
    // announced, with a stop looked for between chunks.
    std::fseek(file.get(), 0, SEEK_SET);
    connection_.SetDeadline(UploadDeadline(size));
    std::uint32_t sent = 0;
    bool failed = false;
    while (sent < size && !worker_.QuitRequested()) {
        const std::size_t want = size - sent < kChunkSize ? size - sent : kChunkSize;
        const std::size_t n = std::fread(buffer, 1, want, file.get());
        if (n < want) {
            // The file shrank under the upload: it cannot be sent whole.
            Report(STATUS_FAILED, static_cast<std::intptr_t>(size));
            failed = true;
            break;
        }
        if (!connection_.SendAll(buffer, static_cast<std::int32_t>(n))) {
            Report(connection_.Deadline().Expired() ? STATUS_FAILED : STATUS_SEND_FAILED,
                   static_cast<std::intptr_t>(size));
            failed = true;
            break;
        }
        sent += static_cast<std::uint32_t>(n);
        plat::SleepMs(kChunkPauseMs);
        Report(STATUS_UPGRADE_PROGRESS, static_cast<std::intptr_t>(sent));
    }
    connection_.Close();
    notice_.busy.store(0);
    file.reset();

    // The recorder writes its flash meanwhile; a stop ends the wait, and then
    // no done report follows.
    if (worker_.QuitRequested(kDonePauseMs)) return;
    if (!failed && sent == size) {
        Report(STATUS_UPGRADE_DONE, static_cast<std::intptr_t>(size));
        Trace("update file finished\n");
    }
}

}  // namespace zu
