// Hands every event to every sink.  Sinks must not block: each one queues
// what it cannot deliver at once (and bounds its queue).
#pragma once
#include <functional>
#include <mutex>
#include <vector>

#include "events/event.h"

namespace zugw {

class EventBus {
public:
    using Sink = std::function<void(const Event&)>;
    void Subscribe(Sink sink);
    void Publish(Event event);  // stamps the time when it is empty

private:
    std::mutex lock_;
    std::vector<Sink> sinks_;
};

}  // namespace zugw
