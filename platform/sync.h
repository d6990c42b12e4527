// Events and critical sections.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool Valid() const;
    void Set();
    void Reset();
    // True when signalled within ms (kInfinite: no limit).  An auto-reset
    // event is reset by the wait that sees it.
    bool Wait(std::uint32_t ms);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};

// Recursive lock: the holder may enter again.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter();
    void Leave();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
