// The one receive thread of every kind that hands a recorder's data to an
// application callback: live streams, downloads, download tasks, record data,
// picture streams, talk.  A kind supplies only its loop body; starting with a
// ready handshake, the loop, the stop that wakes then joins, the rule for a
// stop from inside a callback and the single release of the thread handle
// live here.
//
// How a kind uses it (DevSocket's live stream is the model):
//
//   class MyKind : private ReceiverThread::Body {
//       ReceiverThread thread_{*this, device};  // device: whose callbacks run here
//       bool Turn(ReceiverThread& t) override;   // one read and its delivery
//       void ReportEnd() override;               // the one loss/end report
//       void Wake() override;                    // shut the socket down / set an event
//       void Stopped() override;                 // close the connection (optional)
//   };
//
// The body, two shapes:
//   - a socket read loop: Turn reads with its wait limit, returns true to go on
//     (calling t.Pause(ms) after an empty read), false when the stream is over.
//     Wake shuts the socket down (not closes it: the descriptor must not be
//     reused under the thread), so a read in progress returns at once.
//   - an event-watching loop: Turn waits with t.Pause(ms) (or t.StopAsked()
//     between reads); a stop sets the receiver's own event, which ends the
//     pause at once.  Wake may do nothing when a turn never blocks for long.
// Turn must check t.StopAsked() after any wait before it calls back, so that
// no callback starts once a stop was asked.
//
// Stop rules (every kind inherits them):
//   - Stop from any other thread: asks, calls Wake, waits (without limit, or
//     for boundMs and then Overdue and on without limit: no thread is ever
//     killed), joins and releases the thread handle; ReportEnd is not called,
//     Stopped is (on the thread, before the join returns).
//     A kind whose documentation bounds its stop wait (download tasks 2 s,
//     record data, picture streams and talk 5 s) passes that bound and breaks
//     the blocking call in Overdue; the live stream and the device download
//     wait without limit.
//   - Stop from the receiver's own thread, or from any receiver thread of the
//     same owner (a callback stopping its own or a sibling stream): asks and
//     wakes but does not wait, and returns Deferred.  The loop ends once the
//     callback returns; the handle stays held until Stop is called again from
//     outside (the owner keeps the object until then; Ended() tells whether
//     that Stop will wait at all).
//   - ReportEnd (the loss report) runs at most once per run, only when Turn ended
//     the loop by itself with no stop asked.
//   - The thread handle is released exactly once, by the Stop that joins (or
//     the destructor).  Start refuses while a handle is held, so an ended run
//     (a lost stream) still needs its Stop.
//   - A close of the owner asked on one of its receiver threads is refused by
//     the close (DeviceBase::InOwnCallback, which asks CallingFrom): it would
//     wait for the caller and free what the caller returns to.
//   - A receiver is never destroyed on its own thread: an object that must be
//     freed after a Deferred stop is freed by a later Stop from outside.
// Start and the joining Stop of one receiver are serialised by its owner.
//
// Threads are kept between runs: a run that ends hands its thread back to a
// small process-wide set of parked threads, and a Start takes a parked one
// before it creates one (a thread's creation and join were most of a stream
// start's cost).  A parked thread ends after kIdleMs without a run, at most
// kMaxParked are kept (under Wine each counts against the 32-bit process's
// threads), and the library's unload joins them.  Stop waits for the run's
// end, not the thread's: once it returns, no callback of that run can run.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/sync.h"
#include "platform/thread.h"

namespace zu {

class ReceiverThread {
public:
    class Body {
    public:
        // One turn of the loop, on the receiver's thread; false ends the run.
        virtual bool Turn(ReceiverThread& thread) = 0;
        // On the receiver's thread, once, when Turn ended the run and no stop
        // was asked: the kind's loss or end report.
        virtual void ReportEnd() {}
        // On the receiver's thread, once, when a stop ended the run: let go
        // of what only the run used (close its connection), so that a stop
        // that did not wait still ends the stream on the wire at once.
        virtual void Stopped() {}
        // On the stopper's thread, right after the stop is asked: make a
        // blocking wait of Turn return soon.  Frees nothing the thread uses.
        virtual void Wake() {}
        // On the stopper's thread, when a bounded stop has waited out its
        // bound: break the blocking call for good (close the connection).
        virtual void Overdue() {}

    protected:
        ~Body() = default;
    };

    enum class Stopped { NotRunning, Joined, Deferred };
    static constexpr std::uint32_t kNoBound = plat::kInfinite;
    // The size of a framed receiver's buffer (the live stream's receive
    // buffer).
    static constexpr std::size_t kFrameBytes = 102400;
    enum class Framing { None, Framed };

    // owner: the device whose callbacks the body runs (null: none).
    // Framed: the body reads into Frame(), a buffer on the thread's own stack
    // for the whole run, the thread's stack reservation made larger by it.
    // Under Wine every thread reserves at least 1 MiB of stack whatever it
    // asks, of which the library uses a few KiB: a buffer there takes no
    // address space of its own, one on the heap would (in a 32-bit process
    // the address space is what bounds the streams).
    explicit ReceiverThread(Body& body, const void* owner = nullptr, Framing framing = Framing::None);
    ~ReceiverThread();  // a Stop from outside; never destroy it from its own thread
    ReceiverThread(const ReceiverThread&) = delete;
    ReceiverThread& operator=(const ReceiverThread&) = delete;

    // Starts the thread (without waiting for it to run).  False while a handle is
    // still held (running, or ended and not yet stopped), or when no thread
    // or event could be had.
    bool Start();
    // Only while no thread is held.
    void SetOwner(const void* owner) { owner_ = owner; }
    bool Held() const { return held_.load(); }
    // True when no thread is held or its routine has returned (false on the
    // receiver's own thread).
    bool Ended() const;

    // For the body.
    bool StopAsked() const { return quit_.load(); }
    // On the receiver's thread while a framed run lasts (Turn, ReportEnd,
    // Stopped): kFrameBytes bytes; null otherwise.
    unsigned char* Frame() const { return frame_; }
    // Waits up to ms; false when a stop was asked (a stop during the pause
    // ends it at once).
    bool Pause(std::uint32_t ms);

    Stopped Stop(std::uint32_t boundMs = kNoBound);

    static constexpr unsigned kMaxParked = 4;
    static constexpr std::uint32_t kIdleMs = 1500;

    // True on a receiver thread of owner (inside one of its callbacks).
    static bool CallingFrom(const void* owner);
    // True on any receiver thread.
    static bool OnReceiverThread();

    struct Worker;  // a kept thread (receiver_thread.cpp alone)

private:
    void Run();
    bool OnOwnThread() const;
    bool WaitRunEnd(std::uint32_t ms);

    Body& body_;
    const void* owner_;
    const Framing framing_;
    unsigned char* frame_ = nullptr;  // the receiver thread's alone
    // From Start until the run has ended (changed under the parked threads'
    // section, whose condition tells the run's end).
    std::atomic<bool> running_{false};
    std::atomic<bool> held_{false};  // from Start until the joining Stop
    std::atomic<bool> quit_{false};
    plat::Event stopEvent_{true, false};
};

}  // namespace zu
