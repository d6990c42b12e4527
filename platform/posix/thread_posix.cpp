/*
 * Runs a routine on a pthread and keeps its state where both the owner and the new thread can
 * reach it. Start fills that state before creating the thread, the trampoline publishes the
 * identifier, runs the routine and signals its end, and Join releases the thread for another
 * Start. Sleeping and per-thread pointers are here too.
 */
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/sync.h"

namespace plat {

struct Thread::Impl {
    pthread_t handle{};
    // Set before the thread starts: the thread itself may ask Ended or
    // IsCurrent at once.
    std::atomic<bool> held{false};
    std::atomic<std::uint32_t> id{0};
    ThreadRoutine routine = nullptr;
    void* context = nullptr;
    // Manual reset, so any number of Ended and WaitFor calls can see the same end.
    Event done{true, false};
};

namespace {
void* Trampoline(void* arg) {
    auto* impl = static_cast<Thread::Impl*>(arg);
    impl->id.store(CurrentThreadId());
    impl->routine(impl->context);
    // Signals the routine's return, not the thread's exit; the state must outlive this call, which
    // the join ensures.
    impl->done.Set();
    return nullptr;
}
}  // namespace

Thread::Thread() = default;

Thread::~Thread() { Join(); }

bool Thread::Start(ThreadRoutine routine, void* context, std::size_t stackReserve) {
    // A thread whose routine has returned counts as held until it is joined, so a restart needs
    // Join first.
    if (impl_->held.load()) return false;
    impl_->routine = routine;
    impl_->context = context;
    // Clears the end signalled by an earlier run, which would make the new thread look ended.
    impl_->done.Reset();
    impl_->id.store(0);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    if (stackReserve) pthread_attr_setstacksize(&attributes, stackReserve);
    impl_->held.store(true);
    const int created = pthread_create(&impl_->handle, &attributes, &Trampoline, impl_.get());
    pthread_attr_destroy(&attributes);
    if (created != 0) impl_->held.store(false);
    return created == 0;
}

// Unloading a shared object here runs its destructors without holding back
// the exit of other threads: a plain join does.
bool Thread::StartForUnload(ThreadRoutine routine, void* context, std::size_t stackReserve) {
    return Start(routine, context, stackReserve);
}

bool Thread::Held() const { return impl_->held.load(); }

bool Thread::Ended() const { return !impl_->held || impl_->done.Wait(0); }

bool Thread::WaitFor(std::uint32_t ms) { return !impl_->held || impl_->done.Wait(ms); }

void Thread::Join() {
    if (!impl_->held.load()) return;
    pthread_join(impl_->handle, nullptr);
    // Cleared only after the join, so Held stays true while the thread may still use this state.
    impl_->held.store(false);
    impl_->id.store(0);
}

void Thread::JoinAtUnload() { Join(); }

std::uint32_t Thread::Id() const { return impl_->held.load() ? impl_->id.load() : 0; }

// By the identifier the thread wrote itself, not the handle that
// pthread_create writes while the thread may already run.
bool Thread::IsCurrent() const { return impl_->held.load() && impl_->id.load() == CurrentThreadId(); }

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

void SleepMs(std::uint32_t ms) {
    // For 2500 ms this is 2 s and 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into ts, so the next round sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

ThreadSlot::ThreadSlot() : key_(0), valid_(false) {
    pthread_key_t key;
    // No destructor is given: a thread's exit leaves the object its slot points to alone.
    if (pthread_key_create(&key, nullptr) == 0) {
        key_ = static_cast<std::uintptr_t>(key);
        valid_ = true;
    }
}

ThreadSlot::~ThreadSlot() {
    if (valid_) pthread_key_delete(static_cast<pthread_key_t>(key_));
}

void* ThreadSlot::Get() const { return valid_ ? pthread_getspecific(static_cast<pthread_key_t>(key_)) : nullptr; }

bool ThreadSlot::Set(void* value) {
    return valid_ && pthread_setspecific(static_cast<pthread_key_t>(key_), value) == 0;
}

}  // namespace plat
