// The window lives on a thread of its own that handles its messages, so
// messages sent from the listener threads are handled there on Windows.
#include "support/test_window.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/app_window.h"

namespace test {

// Shared between the owner and the window's thread. The pointer refers to a local variable of that
// thread, so it is read, set and cleared only under m.
struct TestWindow::Impl {
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    plat::AppWindow* window = nullptr;
};

TestWindow::TestWindow() : impl_(new Impl) {
    impl_->thread = std::thread([this] {
        plat::AppWindow window([this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
            Record(message, wParam, lParam);
        });
        {
            std::lock_guard<std::mutex> g(impl_->m);
            impl_->window = &window;
            impl_->cv.notify_all();
        }
        // Roughly 49.7 days in milliseconds, so in practice the loop ends through Quit.
        window.RunFor(0xFFFFFFF0u);
        // The pointer is cleared before the window goes out of scope, so that Handle and the
        // destructor find either a live window or null.
        std::lock_guard<std::mutex> g(impl_->m);
        impl_->window = nullptr;
    });
    std::unique_lock<std::mutex> l(impl_->m);
    impl_->cv.wait(l, [this] { return impl_->window != nullptr; });
}

TestWindow::~TestWindow() {
    {
        // The lock must be released before the join: the thread takes the same mutex on its way
        // out, and joining while holding it would deadlock.
        std::lock_guard<std::mutex> g(impl_->m);
        if (impl_->window) impl_->window->Quit();
    }
    impl_->thread.join();
}

ZuWindowHandle TestWindow::Handle() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->window ? impl_->window->Handle() : nullptr;
}

void TestWindow::Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    LanMessage m;
    m.message = message;
    // Both parameters are addresses, and exactly 1024 and 16 bytes are read from them, so the
    // sender must provide at least that much.
    std::memcpy(m.buffer.data(), reinterpret_cast<const void*>(wParam), m.buffer.size());
    std::memcpy(m.sender.data(), reinterpret_cast<const void*>(lParam), m.sender.size());
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(m_);
        seen_.push_back(m);
        // Copied under the lock but run after it is released, so that a hook may call Seen or
        // SetHook without deadlocking.
        hook = hook_;
        cv_.notify_all();
    }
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
