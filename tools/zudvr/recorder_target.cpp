/*
 * Gives a device command an open recorder, real or embedded, behind one interface. Open either
 * starts a simulator or prepares the endpoint the options name, and both paths meet in the same
 * OpenDevice call. The object owns the device and the simulator until its destructor runs.
 */
#include "recorder_target.h"

#include <CLI/CLI.hpp>

#include "exit_codes.h"
#include "open_device.h"
#include "output.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"

namespace zudvr {

namespace {
constexpr const char kSimUser[] = "admin";
constexpr const char kSimPassword[] = "embedded";
}  // namespace

void AddTargetOptions(CLI::App& command, TargetOptions* o, const std::string& note) {
    AddConnectionOptions(command, &o->connection, kMediaPort, false, note);
    command.add_flag("--sim", o->sim,
                     "uses an embedded recorder simulator on a loopback address instead (recorded files on every day)")
        ->excludes("--host");
}

// Defined here, not in the header, because the simulator classes held by the unique_ptr members
// are only declared there.
RecorderTarget::RecorderTarget() = default;

RecorderTarget::~RecorderTarget() {
    // The device is closed while the simulator it talks to still runs; the members are destroyed
    // after both steps.
    if (device_) ZU_DVR_NET_Close_Device(device_);
    if (recorder_) recorder_->Stop();
}

int RecorderTarget::Open(TargetOptions& o) {
    Endpoint e;
    if (o.sim) {
        recorder_ = std::make_unique<sim::RecorderSim>();
        recordings_ = std::make_unique<sim::RecordingService>();
        // The files and the user are in place before Start, so the first connection already finds
        // them.
        recordings_->Attach(*recorder_);
        recorder_->AddUser(kSimUser, kSimPassword, 9);
        if (!recorder_->Start()) {
            Complain("cannot start the embedded recorder simulator");
            return kExitFailure;
        }
        e.address = recorder_->Address();
        e.password = kSimPassword;
        // The caller's own options are overwritten, so they name the simulator's port and user
        // from here on.
        o.connection.port = recorder_->Port();
        o.connection.user = kSimUser;
    } else if (int code = PrepareEndpoint(o.connection, &e)) {
        return code;
    }
    Opened opened = OpenDevice(e.address, o.connection.port, o.connection.user, e.password);
    if (!opened.device) return opened.exitCode;
    NoteOpened(opened);
    opened_ = opened;
    device_ = opened.device;
    return 0;
}

}  // namespace zudvr
