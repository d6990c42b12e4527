/*
 * Does the recording and waiting of TestWindow without any platform call. Record copies the
 * message out of the sender's memory, appends it under m_ and wakes the waiters, then runs the
 * hook on the same thread before it returns to the sender. Seen returns a copy taken under the
 * same lock.
 */
#include <chrono>
#include <cstring>
#include <utility>

#include "support/test_window.h"

namespace test {

void TestWindow::Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    LanMessage m;
    m.message = message;
    std::memcpy(m.buffer.data(), reinterpret_cast<const void*>(wParam), m.buffer.size());
    std::memcpy(m.sender.data(), reinterpret_cast<const void*>(lParam), m.sender.size());
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(m_);
        seen_.push_back(m);
        hook = hook_;
        cv_.notify_all();
    }
    // Runs unlocked, so the hook itself may call Seen or SetHook.
    if (hook) hook();
}

void TestWindow::SetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> g(m_);
    hook_ = std::move(hook);
}

std::vector<LanMessage> TestWindow::Seen() const {
    std::lock_guard<std::mutex> g(m_);
    return seen_;
}

bool TestWindow::WaitFor(std::size_t n, std::uint32_t ms) const {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return seen_.size() >= n; });
}

}  // namespace test
