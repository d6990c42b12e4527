#include "sdk/device/receiver_thread.h"

namespace zu {

namespace {
// Set by a receiver thread for its whole life, so a call can tell that it
// comes from inside a callback (and of which device) without asking the
// platform about every thread of the device.  Slots of the platform's own
// table: a thread started at the address space's ceiling gets them without
// an allocation.
plat::ThreadSlot t_receiver;
plat::ThreadSlot t_owner;

const ReceiverThread* CurrentReceiver() { return static_cast<const ReceiverThread*>(t_receiver.Get()); }
const void* CurrentOwner() { return t_owner.Get(); }
}  // namespace

ReceiverThread::ReceiverThread(Body& body, const void* owner, Framing framing)
    : body_(body), owner_(owner), framing_(framing) {}

ReceiverThread::~ReceiverThread() { Stop(); }

bool ReceiverThread::Start() {
    if (held_.load()) return false;
    if (!stopEvent_.Valid()) return false;
    quit_.store(false);
    stopEvent_.Reset();
    // Marked before the thread exists: a stop from its first callback must see it.
    held_.store(true);
    // Not waited for: a stop that comes before the routine runs still finds
    // quit_ set, and the join waits for the routine either way.
    const bool framed = framing_ == Framing::Framed;
    // A reservation of 0 (sanitizer builds) keeps the platform's default,
    // which has room for the frame.
    const std::size_t reserve = plat::kDefaultStackReserve == 0 || !framed
                                    ? plat::kDefaultStackReserve
                                    : plat::kDefaultStackReserve + kFrameBytes;
    if (!thread_.Start(framed ? &ReceiverThread::FramedEntry : &ReceiverThread::Entry, this, reserve)) {
        held_.store(false);
        return false;
    }
    return true;
}

unsigned ReceiverThread::Entry(void* self) {
    static_cast<ReceiverThread*>(self)->Run();
    return 0;
}

// An entry of its own, so that only framed threads have the frame on their
// stack.
unsigned ReceiverThread::FramedEntry(void* self) {
    auto* t = static_cast<ReceiverThread*>(self);
    alignas(16) unsigned char frame[kFrameBytes];
    t->frame_ = frame;
    t->Run();
    t->frame_ = nullptr;
    return 0;
}

void ReceiverThread::Run() {
    // A thread that cannot tell it is a receiver must not call back: a stop
    // from its callback would wait for the thread itself.  It ends as a
    // stopped run (its connection closed) and its Stop joins it.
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
    return !held_.load() || thread_.Ended();
}

bool ReceiverThread::Pause(std::uint32_t ms) {
    if (StopAsked()) return false;
    stopEvent_.Wait(ms);
    return !StopAsked();
}

bool ReceiverThread::OnOwnThread() const {
    return CurrentReceiver() == this || (owner_ != nullptr && CurrentOwner() == owner_);
}

ReceiverThread::Stopped ReceiverThread::Stop(std::uint32_t boundMs) {
    if (!held_.load()) return Stopped::NotRunning;
    quit_.store(true);
    stopEvent_.Set();
    body_.Wake();
    // Waiting here would wait for the very callback that asks, or for a
    // sibling that may be waiting for it: the run ends when the callback
    // returns, and a later Stop from outside joins it.
    if (OnOwnThread()) return Stopped::Deferred;
    if (boundMs != kNoBound && !thread_.WaitFor(boundMs)) body_.Overdue();
    thread_.Join();
    quit_.store(false);
    held_.store(false);
    return Stopped::Joined;
}

bool ReceiverThread::CallingFrom(const void* owner) { return owner != nullptr && CurrentOwner() == owner; }

bool ReceiverThread::OnReceiverThread() { return CurrentReceiver() != nullptr; }

}  // namespace zu
