/*
 * One thread hands window messages over, one at a time, from a queue that section_ guards. Post
 * and Send start that thread on first use. Run copies the front message into current_, leaves the
 * section and calls HandOver. A sender sleeps on sentDone_ until Run has written through the
 * result and done pointers, which lie on the sender's stack. Discard removes a source's queued
 * messages, then waits on idle_ for one already being handed over.
 */
#include "platform/message_delivery.h"

#include <algorithm>

namespace plat {

MessageDelivery::~MessageDelivery() {
    {
        ScopedLock g(&section_);
        quit_ = true;
        posted_.WakeAll();
    }
    thread_.JoinAtUnload();
}

bool MessageDelivery::StartLocked() {
    return thread_.Held() || thread_.StartForUnload(&MessageDelivery::Entry, this);
}

bool MessageDelivery::Post(const QueuedMessage& msg) {
    ScopedLock g(&section_);
    if (quit_ || !StartLocked()) return false;
    queue_.push_back(msg);
    posted_.WakeAll();
    return true;
}

std::intptr_t MessageDelivery::Send(QueuedMessage msg) {
    if (thread_.IsCurrent()) return HandOver(msg);
    bool done = false;
    std::intptr_t result = 0;
    msg.done = &done;
    msg.result = &result;
    ScopedLock g(&section_);
    if (quit_ || !StartLocked()) return 0;
    queue_.push_front(msg);
    posted_.WakeAll();
    sentDone_.WaitUntil(section_, kInfinite, [&] { return done; });
    return result;
}

void MessageDelivery::Discard(const void* source) {
    if (!source) return;
    section_.Enter();
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [source](const QueuedMessage& q) { return q.source == source; }),
                 queue_.end());
    // A call from inside the procedure must not wait, since the hand-over could not end before it
    // returned.
    while (handing_ && current_.source == source && !InsideHandOver(current_, thread_)) {
        section_.Leave();
        WaitServingMessages(idle_);
        section_.Enter();
    }
    section_.Leave();
}

unsigned MessageDelivery::Entry(void* self) {
    static_cast<MessageDelivery*>(self)->Run();
    return 0;
}

void MessageDelivery::Run() {
    ScopedLock g(&section_);
    for (;;) {
        posted_.WaitUntil(section_, kInfinite, [this] { return quit_ || !queue_.empty(); });
        // Empty here means quit_: messages queued before the quit are still handed over first.
        if (queue_.empty()) return;
        current_ = queue_.front();
        queue_.pop_front();
        handing_ = true;
        idle_.Reset();
        // Left during the call so that the procedure can itself post or discard.
        section_.Leave();
        const std::intptr_t r = HandOver(current_);
        section_.Enter();
        handing_ = false;
        idle_.Set();
        if (current_.done) {
            *current_.result = r;
            *current_.done = true;
            sentDone_.WakeAll();
        }
    }
}

MessageDelivery& TheDelivery() {
    static MessageDelivery d;
    return d;
}

void PrepareMessageDelivery() { TheDelivery(); }

void DiscardWindowMessages(const void* source) { TheDelivery().Discard(source); }

}  // namespace plat
