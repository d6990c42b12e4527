// Threads.  No thread is ever killed: owners ask their threads to end (stop
// flags, events, closing sockets) and then wait for them.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {

using ThreadRoutine = unsigned (*)(void* context);

class Thread {
public:
    Thread();
    ~Thread();  // joins a thread that is still held
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Start(ThreadRoutine routine, void* context);
    // As Start, for a thread that the library's unload stops (JoinAtUnload).
    bool StartForUnload(ThreadRoutine routine, void* context);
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
    std::unique_ptr<Impl> impl_;
};

std::uint32_t CurrentThreadId();
void SleepMs(std::uint32_t ms);

}  // namespace plat
