#include "platform/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

struct Event::Impl {
    std::mutex m;
    std::condition_variable cv;
    bool manual;
    bool set;
};

Event::Event(bool manualReset, bool initiallySet) : impl_(new Impl) {
    impl_->manual = manualReset;
    impl_->set = initiallySet;
}
Event::~Event() = default;
bool Event::Valid() const { return impl_ != nullptr; }

void Event::Set() {
    // Notify under the lock: a waiter may destroy the event as soon as it
    // sees it set, and must not find Set still touching it.
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->set = true;
    if (impl_->manual) impl_->cv.notify_all(); else impl_->cv.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->set = false;
}

bool Event::Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> l(impl_->m);
    auto ready = [this] { return impl_->set; };
    if (ms == kInfinite) {
        impl_->cv.wait(l, ready);
    } else if (!impl_->cv.wait_for(l, std::chrono::milliseconds(ms), ready)) {
        return false;
    }
    if (!impl_->manual) impl_->set = false;
    return true;
}

struct CriticalSection::Impl {
    std::recursive_mutex m;
};

CriticalSection::CriticalSection() : impl_(new Impl) {}
CriticalSection::~CriticalSection() = default;
void CriticalSection::Enter() { impl_->m.lock(); }
void CriticalSection::Leave() { impl_->m.unlock(); }

}  // namespace plat
