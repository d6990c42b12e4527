#include "sdk/device/call_gate.h"

namespace zu {

CallGate::Pass::Pass(CallGate& gate) : gate_(gate), scope_(gate.wakes_) {
    std::lock_guard<std::mutex> g(gate_.m_);
    admitted_ = !gate_.closing_;
    if (admitted_) ++gate_.inside_;
}

CallGate::Pass::~Pass() {
    if (!admitted_) return;
    std::lock_guard<std::mutex> g(gate_.m_);
    if (--gate_.inside_ == 0 && gate_.closing_) gate_.left_.notify_all();
}

bool CallGate::Close() {
    if (plat::WakeScope::Inside(wakes_)) return false;
    {
        std::lock_guard<std::mutex> g(m_);
        if (closing_) return false;
        closing_ = true;
    }
    wakes_.WakeAll();
    std::unique_lock<std::mutex> l(m_);
    left_.wait(l, [this] { return inside_ == 0; });
    return true;
}

bool CallGate::Closing() const {
    std::lock_guard<std::mutex> g(m_);
    return closing_;
}

}  // namespace zu
