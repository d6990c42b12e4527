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
    bool Held() const;           // started and not yet joined
    bool Ended() const;          // the routine has returned (or none held)
    bool WaitFor(std::uint32_t ms);  // true once the routine has returned
    void Join();                 // waits without limit, then releases the thread
    std::uint32_t Id() const;    // 0 when none
    bool IsCurrent() const;      // called from the thread itself

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

std::uint32_t CurrentThreadId();
void SleepMs(std::uint32_t ms);

}  // namespace plat
