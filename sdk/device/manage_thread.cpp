#include "sdk/device/manage_thread.h"

#include "platform/thread.h"

namespace zu {

void ManageThread::Bind(Routine routine, void* context) {
    routine_ = routine;
    context_ = context;
}

bool ManageThread::Start() {
    if (threadId_.load() != 0 || !routine_) return false;
    plat::Event ready(false, false);
    if (!ready.Valid()) return false;
    ready_ = &ready;
    quit_.Reset();
    if (!thread_.Start(&ManageThread::Entry, this)) {
        ready_ = nullptr;
        return false;
    }
    ready.Wait(plat::kInfinite);
    ready_ = nullptr;
    return true;
}

unsigned ManageThread::Entry(void* self) {
    auto* mt = static_cast<ManageThread*>(self);
    mt->threadId_.store(plat::CurrentThreadId());
    mt->ready_->Set();  // the starter may drop the event from here on
    if (mt->wakes_) {
        plat::WakeScope scope(*mt->wakes_);
        mt->routine_(mt->context_);
    } else {
        mt->routine_(mt->context_);
    }
    return 0;
}

bool ManageThread::Stop() {
    if (threadId_.load() == 0 && !thread_.Held()) return false;
    quit_.Set();
    if (!thread_.WaitFor(kStopWaitMs) && wake_) {
        // Out of time: instead of killing a thread that may hold a lock or
        // use the device's memory, break its blocking call and wait for it.
        wake_(context_);
    }
    thread_.Join();
    threadId_.store(0);
    return true;
}

}  // namespace zu
