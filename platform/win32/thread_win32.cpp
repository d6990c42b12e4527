#include "platform/thread.h"

#include <process.h>

#include "platform/sync.h"
#include "platform/win32/win32_headers.h"

namespace plat {

struct Thread::Impl {
    HANDLE handle = nullptr;
    unsigned id = 0;
    ThreadRoutine routine = nullptr;
    void* context = nullptr;
};

namespace {
unsigned __stdcall Trampoline(void* arg) {
    auto* impl = static_cast<Thread::Impl*>(arg);
    return impl->routine(impl->context);
}
}  // namespace

Thread::Thread() : impl_(new Impl) {}

Thread::~Thread() { Join(); }

bool Thread::Start(ThreadRoutine routine, void* context, std::size_t stackReserve) {
    if (impl_->handle) return false;
    impl_->routine = routine;
    impl_->context = context;
    unsigned id = 0;
    // _beginthreadex rather than CreateThread: the routine uses the C runtime.
    // A reservation, not a commitment: only the pages touched are committed.
    // Suspended until handle and id are stored: the thread may ask Ended or
    // IsCurrent as soon as it runs.
    std::uintptr_t h = ::_beginthreadex(nullptr, static_cast<unsigned>(stackReserve), &Trampoline, impl_.get(),
                                        CREATE_SUSPENDED | (stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0),
                                        &id);
    if (h == 0) return false;
    impl_->handle = reinterpret_cast<HANDLE>(h);
    impl_->id = id;
    ::ResumeThread(impl_->handle);
    return true;
}

bool Thread::Held() const { return impl_->handle != nullptr; }

bool Thread::Ended() const { return !impl_->handle || ::WaitForSingleObject(impl_->handle, 0) == WAIT_OBJECT_0; }

bool Thread::WaitFor(std::uint32_t ms) {
    return !impl_->handle || ::WaitForSingleObject(impl_->handle, ms == kInfinite ? INFINITE : ms) == WAIT_OBJECT_0;
}

void Thread::Join() {
    if (!impl_->handle) return;
    // A thread cannot wait for itself; it lets go of its handle instead and
    // ends on its own, as a self-join does elsewhere.
    if (!IsCurrent()) ::WaitForSingleObject(impl_->handle, INFINITE);
    ::CloseHandle(impl_->handle);
    impl_->handle = nullptr;
    impl_->id = 0;
}

std::uint32_t Thread::Id() const { return impl_->handle ? impl_->id : 0; }

bool Thread::IsCurrent() const { return impl_->handle && ::GetCurrentThreadId() == impl_->id; }

std::uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

void SleepMs(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace plat
