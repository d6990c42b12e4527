#include "platform/thread.h"

#include <process.h>

#include "platform/sync.h"
#include "platform/win32/sent_messages.h"
#include "platform/win32/unload_state.h"
#include "platform/win32/win32_headers.h"

namespace plat {

struct Thread::Impl {
    HANDLE handle = nullptr;
    unsigned id = 0;
    ThreadRoutine routine = nullptr;
    void* context = nullptr;
    // Threads started for unload: set once the thread has left the
    // library's code for good; park is never set.
    HANDLE left = nullptr;
    HANDLE park = nullptr;
};

namespace {
unsigned __stdcall Trampoline(void* arg) {
    auto* impl = static_cast<Thread::Impl*>(arg);
    return impl->routine(impl->context);
}

// ExitThread has the shape of an APC routine (one word, stdcall).
void CALLBACK ExitThreadApc(ULONG_PTR code) { ::ExitThread(static_cast<DWORD>(code)); }

unsigned __stdcall UnloadTrampoline(void* arg) {
    auto* impl = static_cast<Thread::Impl*>(arg);
    unsigned code = impl->routine(impl->context);
    // During an unload the system lets the thread end only after the unload,
    // when this code may be gone.  So the thread never comes back here: it
    // queues its own exit, then signals that it has left and enters an
    // alertable wait in one call, where the exit runs.
    HANDLE left = impl->left, park = impl->park;
    if (::QueueUserAPC(&ExitThreadApc, ::GetCurrentThread(), code)) {
        ::SignalObjectAndWait(left, park, INFINITE, TRUE);
    } else {
        ::SetEvent(left);
    }
    return code;
}

void CloseIfHeld(HANDLE* h) {
    if (*h) ::CloseHandle(*h);
    *h = nullptr;
}
}  // namespace

void WaitHandlingSentMessages(HANDLE h) {
    for (;;) {
        DWORD r = ::MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) return;
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

Thread::Thread() = default;

Thread::~Thread() {
    Join();
    CloseIfHeld(&impl_->left);
    CloseIfHeld(&impl_->park);
}

namespace {
// _beginthreadex rather than CreateThread: the routine uses the C runtime.
// A reservation, not a commitment: only the pages touched are committed.
// Suspended until handle and id are stored: the thread may ask Ended or
// IsCurrent as soon as it runs.
bool Launch(Thread::Impl* impl, unsigned(__stdcall* trampoline)(void*), std::size_t stackReserve) {
    unsigned id = 0;
    std::uintptr_t h = ::_beginthreadex(nullptr, static_cast<unsigned>(stackReserve), trampoline, impl,
                                        CREATE_SUSPENDED | (stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0),
                                        &id);
    if (h == 0) return false;
    impl->handle = reinterpret_cast<HANDLE>(h);
    impl->id = id;
    ::ResumeThread(impl->handle);
    return true;
}
}  // namespace

bool Thread::Start(ThreadRoutine routine, void* context, std::size_t stackReserve) {
    if (impl_->handle) return false;
    CloseIfHeld(&impl_->left);
    CloseIfHeld(&impl_->park);
    impl_->routine = routine;
    impl_->context = context;
    return Launch(impl_.get(), &Trampoline, stackReserve);
}

bool Thread::StartForUnload(ThreadRoutine routine, void* context, std::size_t stackReserve) {
    if (impl_->handle) return false;
    CloseIfHeld(&impl_->left);
    CloseIfHeld(&impl_->park);
    impl_->left = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    impl_->park = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!impl_->left || !impl_->park) {
        CloseIfHeld(&impl_->left);
        CloseIfHeld(&impl_->park);
        return false;
    }
    impl_->routine = routine;
    impl_->context = context;
    return Launch(impl_.get(), &UnloadTrampoline, stackReserve);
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

void Thread::JoinAtUnload() {
    if (!impl_->handle) return;
    if (!impl_->left) {
        Join();
        return;
    }
    if (!ProcessEnding() && !IsCurrent()) WaitHandlingSentMessages(impl_->left);
    ::CloseHandle(impl_->handle);
    impl_->handle = nullptr;
    impl_->id = 0;
    CloseIfHeld(&impl_->left);
    CloseIfHeld(&impl_->park);
}

std::uint32_t Thread::Id() const { return impl_->handle ? impl_->id : 0; }

bool Thread::IsCurrent() const { return impl_->handle && ::GetCurrentThreadId() == impl_->id; }

std::uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

void SleepMs(std::uint32_t ms) { ::Sleep(ms); }

ThreadSlot::ThreadSlot() : key_(::TlsAlloc()), valid_(key_ != TLS_OUT_OF_INDEXES) {}

ThreadSlot::~ThreadSlot() {
    if (valid_) ::TlsFree(static_cast<DWORD>(key_));
}

void* ThreadSlot::Get() const { return valid_ ? ::TlsGetValue(static_cast<DWORD>(key_)) : nullptr; }

bool ThreadSlot::Set(void* value) { return valid_ && ::TlsSetValue(static_cast<DWORD>(key_), value); }

}  // namespace plat
