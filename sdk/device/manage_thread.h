// A device's worker: runs one routine on a thread of its own, started with a
// readiness handshake and stopped within a bound.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/wake_scope.h"

namespace zu {

class ManageThread {
public:
    using Routine = std::int32_t (*)(void* context);
    using Wake = void (*)(void* context);

    static constexpr std::uint32_t kStopWaitMs = 10000;

    ManageThread() = default;
    virtual ~ManageThread() { Stop(); }
    ManageThread(const ManageThread&) = delete;
    ManageThread& operator=(const ManageThread&) = delete;

    void Bind(Routine routine, void* context);
    // Called when a stop has waited out its bound: it must make the routine
    // return soon (close the connection it blocks on).
    void SetWake(Wake wake) { wake_ = wake; }
    // The sockets the routine makes belong to this group from then on: its
    // wake shuts them down, so that a routine blocked on one fails at once.
    void SetWakeGroup(plat::WakeGroup* group) { wakes_ = group; }

    // True once the thread runs and has signalled readiness; false while a
    // run is still marked started, or when the thread cannot be made.
    bool Start();
    // False when nothing is marked started; otherwise ends the run and
    // returns true.
    bool Stop();

    bool Started() const { return threadId_.load() != 0; }
    // For the routine: has a stop been asked for?  Waits up to ms for one.
    bool QuitRequested(std::uint32_t waitMs = 0) { return quit_.Wait(waitMs); }

private:
    static unsigned Entry(void* self);

    void* context_ = nullptr;
    Routine routine_ = nullptr;
    plat::Thread thread_;
    std::atomic<std::uint32_t> threadId_{0};
    Wake wake_ = nullptr;
    plat::WakeGroup* wakes_ = nullptr;
    plat::Event quit_{true, false};
    plat::Event* ready_ = nullptr;
};

}  // namespace zu
