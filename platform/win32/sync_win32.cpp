/*
 * Puts Win32 events, critical sections and condition variables behind the platform's portable
 * classes, each keeping its system object in an Impl. A failed event creation leaves a null
 * handle, which Valid reports. Condition waits reach into the CriticalSection's Impl, because the
 * system itself must release and retake that lock.
 */
#include "platform/sync.h"

#include "platform/win32/sent_messages.h"
#include "platform/win32/win32_headers.h"

namespace plat {

struct Event::Impl {
    HANDLE handle = nullptr;
};

Event::Event(bool manualReset, bool initiallySet) {
    impl_->handle = ::CreateEventA(nullptr, manualReset ? TRUE : FALSE, initiallySet ? TRUE : FALSE, nullptr);
}

Event::~Event() {
    if (impl_->handle) ::CloseHandle(impl_->handle);
}

bool Event::Valid() const { return impl_->handle != nullptr; }

void Event::Set() { ::SetEvent(impl_->handle); }

void Event::Reset() { ::ResetEvent(impl_->handle); }

HANDLE EventHandle(Event& event) { return event.impl()->handle; }

bool Event::Wait(std::uint32_t ms) {
    // A timeout and a failed wait both give false. On an auto-reset event, success also uses up
    // the signal.
    return ::WaitForSingleObject(impl_->handle, ms == kInfinite ? INFINITE : ms) == WAIT_OBJECT_0;
}

struct CriticalSection::Impl {
    CRITICAL_SECTION cs;
};

CriticalSection::CriticalSection() { ::InitializeCriticalSection(&impl_->cs); }
CriticalSection::~CriticalSection() { ::DeleteCriticalSection(&impl_->cs); }
void CriticalSection::Enter() { ::EnterCriticalSection(&impl_->cs); }
void CriticalSection::Leave() { ::LeaveCriticalSection(&impl_->cs); }

struct Condition::Impl {
    CONDITION_VARIABLE cv;
};

Condition::Condition() { ::InitializeConditionVariable(&impl_->cv); }
Condition::~Condition() = default;  // a condition variable holds nothing to free

// The caller must hold the lock. True can also mean a spurious wake or an error, so test the
// awaited state again.
bool Condition::Wait(CriticalSection& held, std::uint32_t ms) {
    if (::SleepConditionVariableCS(&impl_->cv, &held.impl_->cs, ms == kInfinite ? INFINITE : ms)) return true;
    return ::GetLastError() != ERROR_TIMEOUT;
}

void Condition::WakeOne() { ::WakeConditionVariable(&impl_->cv); }
void Condition::WakeAll() { ::WakeAllConditionVariable(&impl_->cv); }

}  // namespace plat
