// The recorder of a device command: the one the connection options
// name, or, with --sim, a simulator embedded on a loopback address that
// serves its catalogue of recorded files.
#pragma once
#include <memory>

#include "ZuDvrNet.h"
#include "connection.h"
#include "open_device.h"

namespace CLI {
class App;
}
namespace sim {
class RecorderSim;
class RecordingService;
}  // namespace sim

namespace zudvr {

struct TargetOptions {
    Connection connection;
    bool sim = false;
};

class RecorderTarget {
public:
    RecorderTarget();
    ~RecorderTarget();  // closes the device, then the simulator
    RecorderTarget(const RecorderTarget&) = delete;
    RecorderTarget& operator=(const RecorderTarget&) = delete;

    // 0 with the device open, or the exit code after a message.
    int Open(TargetOptions& options);
    DeviceHandle Device() const { return device_; }
    // What the open reported.
    const Opened& Report() const { return opened_; }
    // The embedded simulator's files, or null for a real recorder.
    sim::RecordingService* Simulated() const { return recordings_.get(); }

private:
    std::unique_ptr<sim::RecorderSim> recorder_;
    std::unique_ptr<sim::RecordingService> recordings_;
    DeviceHandle device_ = nullptr;
    Opened opened_;
};

// --host, --port, --user, --password and --sim; the help ends with note.
void AddTargetOptions(CLI::App& command, TargetOptions* options, const std::string& note = std::string());

}  // namespace zudvr
