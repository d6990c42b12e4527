#include "sdk/device/receiver_thread.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zu {

namespace {
// Set by a receiver thread for each run, so a call can tell that it comes
// from inside a callback (and of which device) without asking the platform
// about every thread of the device.  Slots of the platform's own table: a
// thread started at the address space's ceiling gets them without an
// allocation.
plat::ThreadSlot t_receiver;
plat::ThreadSlot t_owner;

const ReceiverThread* CurrentReceiver() { return static_cast<const ReceiverThread*>(t_receiver.Get()); }
const void* CurrentOwner() { return t_owner.Get(); }
}  // namespace

namespace {
struct Pool;
}

// A thread that runs receivers one run after another.  Its section is the
// pool's; job is the run it is to do next (set by whoever hands it one).
struct ReceiverThread::Worker {
    explicit Worker(bool framedThread) : framed(framedThread) {}
    const bool framed;
    ReceiverThread* job = nullptr;
    plat::Condition handed;  // a job or the pool's close
    plat::Thread thread;

    static unsigned Loop(Worker* self, unsigned char* frame);
    static unsigned PlainEntry(void* self) { return Loop(static_cast<Worker*>(self), nullptr); }
    // An entry of its own, so that only framed threads have the frame on
    // their stack, for every run they do.
    static unsigned FramedEntry(void* self) {
        alignas(16) unsigned char frame[kFrameBytes];
        return Loop(static_cast<Worker*>(self), frame);
    }
};

namespace {
using Worker = ReceiverThread::Worker;

// The parked threads of the process.  Made on first use and kept until the
// library's unload, which joins every thread it holds; freed then unless a
// run still goes on (a stream nobody stopped), whose thread then ends
// without parking.
struct Pool {
    plat::CriticalSection section;
    plat::Condition ended;          // some run has ended
    std::vector<Worker*> parked;    // waiting for a job, newest last
    std::vector<Worker*> finished;  // ended for good, not yet joined
    unsigned running = 0;           // workers with a job
    bool closed = false;

    // Joins the threads that ended for good; the caller holds the section.
    void ReapLocked() {
        std::vector<Worker*> done;
        done.swap(finished);
        section.Leave();
        for (Worker* w : done) {
            w->thread.JoinAtUnload();
            delete w;
        }
        section.Enter();
    }
};

Pool* ThePool() {
    static Pool* pool = new (std::nothrow) Pool;
    return pool;
}

// Destroyed before the slots above (made after them).
struct PoolCloser {
    PoolCloser() = default;
    PoolCloser(const PoolCloser&) = delete;
    PoolCloser& operator=(const PoolCloser&) = delete;
    ~PoolCloser() {
        Pool* p = ThePool();
        if (!p) return;
        p->section.Enter();
        p->closed = true;
        // The parked threads are taken from the set here, not by themselves:
        // at the process's end they may already be gone.
        std::vector<Worker*> all;
        all.swap(p->finished);
        for (Worker* w : p->parked) {
            w->handed.WakeAll();
            all.push_back(w);
        }
        p->parked.clear();
        const bool idle = p->running == 0;
        p->section.Leave();
        for (Worker* w : all) {
            w->thread.JoinAtUnload();
            delete w;
        }
        if (idle) delete p;
    }
};
PoolCloser t_closer;
}  // namespace

unsigned ReceiverThread::Worker::Loop(Worker* self, unsigned char* frame) {
    Pool* p = ThePool();
    p->section.Enter();
    for (;;) {
        ReceiverThread* job = self->job;
        p->section.Leave();
        job->frame_ = frame;
        job->Run();
        job->frame_ = nullptr;
        p->section.Enter();
        // The run's last touch of its receiver: a waiting Stop may free it
        // as soon as the section is left.
        job->running_.store(false);
        self->job = nullptr;
        --p->running;
        p->ended.WakeAll();
        if (p->closed) break;  // a run the unload did not wait for
        if (p->parked.size() >= kMaxParked) {
            p->finished.push_back(self);
            break;
        }
        p->parked.push_back(self);
        self->handed.WaitUntil(p->section, kIdleMs, [&] { return self->job != nullptr || p->closed; });
        if (self->job) continue;
        // Idle for too long, or the unload (which has taken it already).
        const auto it = std::find(p->parked.begin(), p->parked.end(), self);
        if (it != p->parked.end()) {
            p->parked.erase(it);
            p->finished.push_back(self);
        }
        break;
    }
    p->section.Leave();
    return 0;
}

ReceiverThread::ReceiverThread(Body& body, const void* owner, Framing framing)
    : body_(body), owner_(owner), framing_(framing) {}

ReceiverThread::~ReceiverThread() { Stop(); }

bool ReceiverThread::Start() {
    if (held_.load()) return false;
    if (!stopEvent_.Valid()) return false;
    Pool* p = ThePool();
    if (!p) return false;
    quit_.store(false);
    stopEvent_.Reset();
    const bool framed = framing_ == Framing::Framed;
    p->section.Enter();
    if (p->closed) {
        p->section.Leave();
        return false;
    }
    if (!p->finished.empty()) p->ReapLocked();
    // Marked before the run begins: a stop from its first callback must see it.
    held_.store(true);
    running_.store(true);
    ++p->running;
    // The newest parked thread of the kind: the oldest are left to end
    // when the starts slow down.
    for (auto it = p->parked.rbegin(); it != p->parked.rend(); ++it) {
        Worker* w = *it;
        if (w->framed != framed) continue;
        p->parked.erase(std::next(it).base());
        w->job = this;
        w->handed.WakeAll();
        p->section.Leave();
        return true;
    }
    p->section.Leave();
    // Not waited for: a stop that comes before the run starts still finds
    // quit_ set, and the stop waits for the run either way.
    auto* w = new (std::nothrow) Worker(framed);
    if (w) {
        w->job = this;
        // A reservation of 0 (sanitizer builds) keeps the platform's default,
        // which has room for the frame.
        const std::size_t reserve = plat::kDefaultStackReserve == 0 || !framed
                                        ? plat::kDefaultStackReserve
                                        : plat::kDefaultStackReserve + kFrameBytes;
        // Started for the unload, which joins the parked threads.
        if (w->thread.StartForUnload(framed ? &Worker::FramedEntry : &Worker::PlainEntry, w, reserve)) return true;
        delete w;
    }
    p->section.Enter();
    --p->running;
    running_.store(false);
    held_.store(false);
    p->section.Leave();
    return false;
}

void ReceiverThread::Run() {
    // A thread that cannot tell it is a receiver must not call back: a stop
    // from its callback would wait for the thread itself.  It ends as a
    // stopped run (its connection closed) and its Stop waits for that.
    const bool known = t_receiver.Set(const_cast<ReceiverThread*>(this)) &&
                       t_owner.Set(const_cast<void*>(owner_));
    while (known && !StopAsked() && body_.Turn(*this)) {
    }
    // A stop asked for during the last turn ends the run; nothing was lost.
    if (!known || StopAsked()) {
        body_.Stopped();
    } else {
        body_.ReportEnd();
    }
    t_owner.Set(nullptr);
    t_receiver.Set(nullptr);
}

bool ReceiverThread::Ended() const {
    if (CurrentReceiver() == this) return false;
    return !held_.load() || !running_.load();
}

bool ReceiverThread::Pause(std::uint32_t ms) {
    if (StopAsked()) return false;
    stopEvent_.Wait(ms);
    return !StopAsked();
}

bool ReceiverThread::OnOwnThread() const {
    return CurrentReceiver() == this || (owner_ != nullptr && CurrentOwner() == owner_);
}

bool ReceiverThread::WaitRunEnd(std::uint32_t ms) {
    Pool* p = ThePool();
    plat::ScopedLock g(&p->section);
    if (!p->ended.WaitUntil(p->section, ms, [this] { return !running_.load(); })) return false;
    // Threads that ended for good are joined here as well as by the next
    // start: a console that stops many streams and starts none keeps no
    // ended thread's stack.
    if (!p->finished.empty()) p->ReapLocked();
    return true;
}

ReceiverThread::Stopped ReceiverThread::Stop(std::uint32_t boundMs) {
    if (!held_.load()) return Stopped::NotRunning;
    quit_.store(true);
    stopEvent_.Set();
    body_.Wake();
    // Waiting here would wait for the very callback that asks, or for a
    // sibling that may be waiting for it: the run ends when the callback
    // returns, and a later Stop from outside waits for that.
    if (OnOwnThread()) return Stopped::Deferred;
    if (boundMs != kNoBound && !WaitRunEnd(boundMs)) body_.Overdue();
    WaitRunEnd(kNoBound);
    quit_.store(false);
    held_.store(false);
    return Stopped::Joined;
}

bool ReceiverThread::CallingFrom(const void* owner) { return owner != nullptr && CurrentOwner() == owner; }

bool ReceiverThread::OnReceiverThread() { return CurrentReceiver() != nullptr; }

}  // namespace zu
