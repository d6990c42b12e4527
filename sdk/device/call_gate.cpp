/*
 * Counts the calls inside a device and lets one close wait for the count to reach zero. section_
 * guards inside_ and closing_ together, so a call is either counted before the gate shuts or
 * refused.
 */
#include "sdk/device/call_gate.h"

#include "sdk/device/scoped_lock.h"

namespace zu {

CallGate::Pass::Pass(CallGate& gate) : gate_(gate), scope_(gate.wakes_) {
    ScopedLock g(&gate_.section_);
    admitted_ = !gate_.closing_;
    if (admitted_) ++gate_.inside_;
}

CallGate::Pass::~Pass() {
    if (!admitted_) return;
    ScopedLock g(&gate_.section_);
    if (--gate_.inside_ == 0 && gate_.closing_) gate_.left_.WakeAll();
}

bool CallGate::Close() {
    // Tested before closing_ is set, so a close refused here leaves the gate open.
    if (plat::WakeScope::Inside(wakes_)) return false;
    {
        ScopedLock g(&section_);
        if (closing_) return false;
        closing_ = true;
    }
    // Wakes the calls without holding section_, which they need in order to leave.
    wakes_.WakeAll();
    ScopedLock g(&section_);
    left_.WaitUntil(section_, plat::kInfinite, [this] { return inside_ == 0; });
    return true;
}

bool CallGate::Closing() const {
    ScopedLock g(&section_);
    return closing_;
}

}  // namespace zu
