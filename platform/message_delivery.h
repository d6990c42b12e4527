// The queue behind PostWindowMessage, the same on every platform: one
// thread of the library hands the messages over in posting order, and a
// source's messages can be withdrawn.  Each platform supplies how a message
// is handed over and how its end is awaited (window_<platform>.cpp).
#pragma once
#include <cstdint>
#include <deque>

#include "ZuDvrNet.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace plat {

struct QueuedMessage {
    ZuWindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    const void* source = nullptr;
    // Set for a sent message: the sender waits for done.
    bool* done = nullptr;
    std::intptr_t* result = nullptr;
};

// Per platform: calls the window procedure with the message (directly, or
// on the window's own thread) and returns its result.
std::intptr_t HandOver(const QueuedMessage& msg);
// Per platform: true when the calling thread is the one that runs the
// procedure for msg just now (a call from inside it).
bool InsideHandOver(const QueuedMessage& msg, const Thread& delivery);
// Per platform: waits for the event, handling messages sent to the calling
// thread's windows meanwhile.
void WaitServingMessages(Event& event);

class MessageDelivery {
public:
    MessageDelivery() = default;
    ~MessageDelivery();
    MessageDelivery(const MessageDelivery&) = delete;
    MessageDelivery& operator=(const MessageDelivery&) = delete;

    bool Post(const QueuedMessage& msg);
    // Handled ahead of the posted messages still waiting, as a window thread
    // handles sent messages; from the delivery thread itself, at once.
    std::intptr_t Send(QueuedMessage msg);
    void Discard(const void* source);

private:
    static unsigned Entry(void* self);
    void Run();
    bool StartLocked();

    CriticalSection section_;
    Condition posted_;  // a message queued, or the quit
    Condition sentDone_;
    std::deque<QueuedMessage> queue_;
    bool quit_ = false;
    // The message being handed over, and its end (manual: set between
    // hand-overs, so a waiter cannot miss it).
    bool handing_ = false;
    QueuedMessage current_{};
    Event idle_{true, true};
    Thread thread_;
};

MessageDelivery& TheDelivery();

}  // namespace plat
