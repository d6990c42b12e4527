// Holds an entered critical section and leaves it on every way out.
#pragma once
#include "platform/sync.h"

namespace zu {

class ScopedLock {
public:
    explicit ScopedLock(plat::CriticalSection* section) : section_(section) {
        if (section_) section_->Enter();
    }
    virtual ~ScopedLock() {
        if (section_) section_->Leave();
        section_ = nullptr;
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    plat::CriticalSection* section_;
};

}  // namespace zu
