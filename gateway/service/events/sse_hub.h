// The event stream's clients (GET /api/events): each one gets every event
// through a bounded queue of its own; a client too slow to keep up loses
// its oldest events (counted), never the others' or the publisher's time.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "events/event.h"
#include "metrics/metrics.h"

namespace zugw {

class SseHub {
public:
    class Client {
    public:
        // The next event's frame ("event: TYPE\ndata: JSON\n\n"); false when nothing came within wait or the
        // hub closed (Closed()).
        bool Next(std::string* frame, std::string* recorder, std::chrono::milliseconds wait);
        bool Closed() const;

    private:
        friend class SseHub;
        mutable std::mutex lock_;
        std::condition_variable changed_;
        std::deque<std::pair<std::string, std::string>> queue_;  // recorder, frame
        bool closed_ = false;
    };

    explicit SseHub(Metrics* metrics, size_t queueLimit = 256) : metrics_(metrics), limit_(queueLimit) {}
    std::shared_ptr<Client> Subscribe();
    void Publish(const Event& event);
    void Close();  // every client ends

private:
    Metrics* metrics_;
    size_t limit_;
    std::mutex lock_;
    bool closed_ = false;
    std::vector<std::weak_ptr<Client>> clients_;
};

}  // namespace zugw
