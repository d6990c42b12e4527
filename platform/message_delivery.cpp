#include "platform/message_delivery.h"

#include <algorithm>

namespace plat {

MessageDelivery::~MessageDelivery() {
    {
        std::lock_guard<std::mutex> g(m_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.JoinAtUnload();
}

bool MessageDelivery::StartLocked() {
    return thread_.Held() || thread_.StartForUnload(&MessageDelivery::Entry, this);
}

bool MessageDelivery::Post(const QueuedMessage& msg) {
    std::lock_guard<std::mutex> g(m_);
    if (quit_ || !StartLocked()) return false;
    queue_.push_back(msg);
    cv_.notify_all();
    return true;
}

std::intptr_t MessageDelivery::Send(QueuedMessage msg) {
    if (thread_.IsCurrent()) return HandOver(msg);
    bool done = false;
    std::intptr_t result = 0;
    msg.done = &done;
    msg.result = &result;
    std::unique_lock<std::mutex> l(m_);
    if (quit_ || !StartLocked()) return 0;
    queue_.push_front(msg);
    cv_.notify_all();
    doneCv_.wait(l, [&] { return done; });
    return result;
}

void MessageDelivery::Discard(const void* source) {
    if (!source) return;
    std::unique_lock<std::mutex> l(m_);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [source](const QueuedMessage& q) { return q.source == source; }),
                 queue_.end());
    while (handing_ && current_.source == source && !InsideHandOver(current_, thread_)) {
        l.unlock();
        WaitServingMessages(idle_);
        l.lock();
    }
}

unsigned MessageDelivery::Entry(void* self) {
    static_cast<MessageDelivery*>(self)->Run();
    return 0;
}

void MessageDelivery::Run() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        cv_.wait(l, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) return;
        current_ = queue_.front();
        queue_.pop_front();
        handing_ = true;
        idle_.Reset();
        l.unlock();
        const std::intptr_t r = HandOver(current_);
        l.lock();
        handing_ = false;
        idle_.Set();
        if (current_.done) {
            *current_.result = r;
            *current_.done = true;
            doneCv_.notify_all();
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
