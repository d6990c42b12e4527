// zudvr upgrade FILE: uploads firmware, with the progress the library's
// status messages report.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <mutex>

#include "command.h"
#include "device_session.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "progress.h"
#include "platform/app_window.h"
#include "platform/clock.h"
#include "results.h"

namespace zudvr {

namespace {
constexpr std::uint32_t kStatusMessage = 0x8000 + 0x55;  // in the application's range
// The upload's reports come within the connect and answer limits; the done
// report 12 s after the last byte.
constexpr int kQuietLimitSeconds = 60;
// How long one turn of the message loop lasts, and so roughly how late the end or a silence can be
// noticed.
constexpr std::uint32_t kPumpSliceMs = 100;

struct UpgradeOptions {
    TargetOptions target;
    std::string file;
};

// The status messages as they arrive, and the end of the upload.
struct Reports {
    // Held by Take while it stores a message and by the command while it reads the fields.
    std::mutex lock;
    // Stays -1 until the library reports the size; the progress bar is left alone until then.
    std::intptr_t size = -1;
    std::intptr_t sent = 0;
    bool over = false;
    std::uint32_t outcome = 0;
    std::intptr_t value = 0;
    // Set by each status message and cleared by the loop, which restarts its silence clock when it
    // finds it set.
    bool fresh = false;

    // Sorts a message by its code. The file size and the progress are kept as numbers; any other
    // code ends the upload, with the code as the outcome and its number in value. A new kind of
    // progress message would need a branch of its own here, or it would be taken for the end.
    void Take(std::uint32_t message, std::uintptr_t code, std::intptr_t value) {
        if (message != kStatusMessage) return;
        std::lock_guard<std::mutex> g(lock);
        fresh = true;
        if (code == STATUS_FILE_SIZE) {
            size = value;
        } else if (code == STATUS_UPGRADE_PROGRESS) {
            sent = value;
        } else {
            over = true;
            outcome = static_cast<std::uint32_t>(code);
            this->value = value;
        }
    }
};

// Gives the text for the transfer's own failure codes, and null for others, which the command then
// treats as a library result.
const char* StatusName(std::uint32_t code) {
    switch (code) {
        case STATUS_FILE_OPEN_FAILED: return "the file cannot be opened";
        case STATUS_CONNECT_FAILED: return "the connection to the recorder cannot be made";
        case STATUS_NO_MEMORY: return "no memory for the transfer";
        case STATUS_FAILED: return "the file is shorter than 1,024 bytes or shrank";
        case STATUS_SEND_FAILED: return "sending to the recorder failed";
        default: return nullptr;
    }
}
}  // namespace

Runner SetupUpgrade(CLI::App& command) {
    command.description("uploads a firmware file to the recorder, with its progress on standard error");
    auto o = std::make_shared<UpgradeOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("FILE", o->file, "the firmware file")->required()->check(CLI::ExistingFile);
    return [o] {
        // Declared before the window, whose callback refers to it, so it is destroyed after the
        // window.
        Reports progress;
        plat::AppWindow window(
            [&progress](std::uint32_t m, std::uintptr_t w, std::intptr_t l) { progress.Take(m, w, l); });
        Progress bar("upgrade", 0);
        const int r = RunOnDevice(o->target, [&](DeviceHandle d) {
            // A call that fails at once returns here, with no messages to wait for. Otherwise the
            // outcome comes later, as a message to the window.
            if (int code = Outcome("upgrade",
                                   ZU_DVR_NET_UpdateFiletoDvr(d, o->file.c_str(), window.Handle(), kStatusMessage)))
                return code;
            std::uint32_t quietSince = plat::TickMs();
            for (;;) {
                // Run without holding the lock: Take locks the same mutex, which is not recursive,
                // so a message delivered during this call would otherwise block for good.
                window.RunFor(kPumpSliceMs);
                std::lock_guard<std::mutex> g(progress.lock);
                if (progress.fresh) {
                    progress.fresh = false;
                    quietSince = plat::TickMs();
                    // Until the size is known it is -1, which would become an enormous total when
                    // cast to an unsigned type.
                    if (progress.size >= 0) {
                        bar.SetTotal(static_cast<std::uint64_t>(progress.size));
                        bar.Update(static_cast<std::uint64_t>(progress.sent));
                    }
                }
                // Looked at before the silence limit, so an end that has arrived counts even if it
                // came late.
                if (progress.over) break;
                // The limit is on silence and not on the whole upload: 60 * 1000 = 60,000 ms since
                // the last report, however long the transfer has already taken.
                if (plat::TickMs() - quietSince > kQuietLimitSeconds * 1000u) {
                    Complain("upgrade: no report from the library for %d s", kQuietLimitSeconds);
                    return static_cast<int>(kExitLost);
                }
            }
            bar.Finish(static_cast<std::uint64_t>(progress.sent));
            if (progress.outcome == STATUS_UPGRADE_DONE) {
                EmitResult("upgrade done: " + std::to_string(progress.value) + " bytes",
                           [&](JsonWriter& j) { j.Field("file", o->file).Field("bytes", progress.value); });
                return 0;
            }
            // Codes with a text of their own are reported with it, and a failed connection gets
            // its own exit code. What is left goes to Outcome as a signed result, so a code stored
            // as 4294967295 is read as -1 again.
            if (const char* what = StatusName(progress.outcome)) {
                EmitFailure(static_cast<std::int32_t>(progress.outcome), std::string("upgrade failed: ") + what);
                return static_cast<int>(progress.outcome == STATUS_CONNECT_FAILED ? kExitConnect : kExitFailure);
            }
            return Outcome("upgrade", static_cast<std::int32_t>(progress.outcome));
        });
        return r;
    };
}

}  // namespace zudvr
