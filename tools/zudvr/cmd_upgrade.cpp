// zudvr upgrade FILE: uploads firmware, with a progress bar fed by the
// library's status messages.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <mutex>

#include "command.h"
#include "device_session.h"
#include "exit_codes.h"
#include "output.h"
#include "platform/app_window.h"
#include "platform/clock.h"
#include "results.h"

namespace zudvr {

namespace {
constexpr std::uint32_t kStatusMessage = 0x8000 + 0x55;  // in the application's range
// The upload's reports come within the connect and answer limits; the done
// report 12 s after the last byte.
constexpr int kQuietLimitSeconds = 60;
constexpr std::uint32_t kPumpSliceMs = 100;

struct UpgradeOptions {
    Connection connection;
    std::string file;
};

// The status messages as they arrive, and the end of the upload.
struct Progress {
    std::mutex lock;
    std::intptr_t size = -1;
    std::intptr_t sent = 0;
    bool over = false;
    std::uint32_t outcome = 0;
    std::intptr_t value = 0;
    bool fresh = false;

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

void DrawBar(std::intptr_t sent, std::intptr_t size) {
    constexpr int kWidth = 40;
    const int filled = size > 0 ? static_cast<int>(static_cast<double>(sent) / static_cast<double>(size) * kWidth) : 0;
    std::fprintf(stderr, "\r[");
    for (int i = 0; i < kWidth; ++i) std::fputc(i < filled ? '#' : '.', stderr);
    std::fprintf(stderr, "] %lld / %lld bytes", static_cast<long long>(sent), static_cast<long long>(size));
    std::fflush(stderr);
}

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
    command.description("uploads a firmware file to the recorder, with a progress bar");
    auto o = std::make_shared<UpgradeOptions>();
    AddConnectionOptions(command, &o->connection, 0);
    command.add_option("FILE", o->file, "the firmware file")->required()->check(CLI::ExistingFile);
    return [o] {
        Progress progress;
        plat::AppWindow window(
            [&progress](std::uint32_t m, std::uintptr_t w, std::intptr_t l) { progress.Take(m, w, l); });
        const int r = RunOnDevice(o->connection, [&](DeviceHandle d) {
            if (int code = Outcome("upgrade",
                                   ZU_DVR_NET_UpdateFiletoDvr(d, o->file.c_str(), window.Handle(), kStatusMessage)))
                return code;
            std::uint32_t quietSince = plat::TickMs();
            for (;;) {
                window.RunFor(kPumpSliceMs);
                std::lock_guard<std::mutex> g(progress.lock);
                if (progress.fresh) {
                    progress.fresh = false;
                    quietSince = plat::TickMs();
                    if (progress.size >= 0) DrawBar(progress.sent, progress.size);
                }
                if (progress.over) break;
                if (plat::TickMs() - quietSince > kQuietLimitSeconds * 1000u) {
                    Complain("upgrade: no report from the library for %d s", kQuietLimitSeconds);
                    return static_cast<int>(kExitLost);
                }
            }
            std::fputc('\n', stderr);
            if (progress.outcome == STATUS_UPGRADE_DONE) {
                std::fprintf(Results(), "upgrade done: %lld bytes\n", static_cast<long long>(progress.value));
                return 0;
            }
            if (const char* what = StatusName(progress.outcome)) {
                Complain("upgrade failed: %s", what);
                return static_cast<int>(progress.outcome == STATUS_CONNECT_FAILED ? kExitConnect : kExitFailure);
            }
            return Outcome("upgrade", static_cast<std::int32_t>(progress.outcome));
        });
        return r;
    };
}

}  // namespace zudvr
