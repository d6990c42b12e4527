/*
 * Fans each event out as a ready-made event-stream frame into a queue per client. Publish fills
 * the queues; Next waits on its client's condition variable and takes one frame at a time. The hub
 * keeps weak pointers, so a client lasts only as long as its subscriber holds it. Where both locks
 * are needed, the hub's is taken before the client's.
 */
#include "events/sse_hub.h"

namespace zugw {

bool SseHub::Client::Next(std::string* frame, std::string* recorder, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait_for(l, wait, [this] { return closed_ || !queue_.empty(); });
    // Tests the queue rather than closed_, so frames queued before Close() are still handed out.
    if (queue_.empty()) return false;
    *recorder = std::move(queue_.front().first);
    *frame = std::move(queue_.front().second);
    queue_.pop_front();
    return true;
}

bool SseHub::Client::Closed() const {
    std::lock_guard<std::mutex> l(lock_);
    return closed_;
}

std::shared_ptr<SseHub::Client> SseHub::Subscribe() {
    auto c = std::make_shared<Client>();
    std::lock_guard<std::mutex> l(lock_);
    // A client that subscribes after Close() starts closed, since no later call would mark it.
    c->closed_ = closed_;
    clients_.push_back(c);
    return c;
}

void SseHub::Publish(const Event& event) {
    // Sent as it stands: one event-stream frame.
    const std::string frame = "event: " + event.type + "\ndata: " + event.ToJson().dump() + "\n\n";
    std::lock_guard<std::mutex> l(lock_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        auto c = it->lock();
        if (!c) {
            it = clients_.erase(it);
            continue;
        }
        {
            std::lock_guard<std::mutex> cl(c->lock_);
            if (c->queue_.size() >= limit_) {
                c->queue_.pop_front();
                if (metrics_) metrics_->Add("zudvr_gateway_sse_dropped_total", {});
            }
            c->queue_.emplace_back(event.recorder, frame);
        }
        c->changed_.notify_all();
        ++it;
    }
}

void SseHub::Close() {
    std::lock_guard<std::mutex> l(lock_);
    closed_ = true;
    for (auto& w : clients_)
        if (auto c = w.lock()) {
            {
                std::lock_guard<std::mutex> cl(c->lock_);
                c->closed_ = true;
            }
            c->changed_.notify_all();
        }
}

}  // namespace zugw
