// Threads.  No thread is ever killed: owners ask their threads to end (stop
// flags, events, closing sockets) and then wait for them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sync.h"

namespace plat {

using ThreadRoutine = unsigned (*)(void* context);

// What a thread reserves for its stack unless told otherwise.  A 32-bit
// process has 2 GiB of address space: with the executable's default (2 MiB
// for a mingw-built program) a few hundred streams would exhaust it, and no
// routine of the library keeps more than a few KiB on its stack (large
// buffers live on the heap, or in a stack frame the thread's reservation is
// made larger for).  Sanitizer builds keep the platform's default:
// their instrumentation needs several times the stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kDefaultStackReserve = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t kDefaultStackReserve = 0;
#else
constexpr std::size_t kDefaultStackReserve = 256 * 1024;
#endif
#else
constexpr std::size_t kDefaultStackReserve = 256 * 1024;
#endif

class Thread {
public:
    Thread();
    ~Thread();  // joins a thread that is still held
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackReserve 0: the platform's default.
    bool Start(ThreadRoutine routine, void* context, std::size_t stackReserve = kDefaultStackReserve);
    // As Start, for a thread that the library's unload stops (JoinAtUnload).
    bool StartForUnload(ThreadRoutine routine, void* context, std::size_t stackReserve = kDefaultStackReserve);
    bool Held() const;           // started and not yet joined
    bool Ended() const;          // the routine has returned (or none held)
    bool WaitFor(std::uint32_t ms);  // true once the routine has returned
    void Join();                 // waits without limit, then releases the thread
    // Join from the library's unload.  Windows holds a thread's final exit
    // back until the unload is over, so there this waits only until the
    // routine has returned and the thread will run none of the library's
    // code again; at the process's end, when the system has already ended
    // every other thread, it only lets go of the thread.
    void JoinAtUnload();
    std::uint32_t Id() const;    // 0 when none
    bool IsCurrent() const;      // called from the thread itself

    struct Impl;

private:
#if defined(_WIN32)
    static constexpr std::size_t kRoom = 6 * sizeof(void*);  // handle, id, routine, context, two events
#else
    static constexpr std::size_t kRoom = 48 + kEventRoom;  // pthread_t, flags, routine, context, an event
#endif
    InPlace<Impl, kRoom> impl_;
};

// One pointer per thread (null until set), for state a thread keeps about
// itself.  On Windows a slot of the system's own per-thread table: the
// compiler's thread_local there allocates on a thread's first use, and a
// thread started when the address space is nearly full fails that
// allocation inside the runtime, which cannot report it.  Made and
// destroyed only while no thread uses it (as a static of the library).
class ThreadSlot {
public:
    ThreadSlot();
    ~ThreadSlot();
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    void* Get() const;
    // False when the value could not be kept (no slot, or no memory for it).
    bool Set(void* value);

private:
    std::uintptr_t key_;
    bool valid_;
};

std::uint32_t CurrentThreadId();
void SleepMs(std::uint32_t ms);

}  // namespace plat
