/*
 * Stamps events and passes them to the sinks in the order these subscribed.
 */
#include "events/event_bus.h"

namespace zugw {

void EventBus::Subscribe(Sink sink) {
    std::lock_guard<std::mutex> l(lock_);
    sinks_.push_back(std::move(sink));
}

void EventBus::Publish(Event event) {
    if (event.time.empty()) event.time = UtcNow();
    std::vector<Sink> sinks;
    {
        std::lock_guard<std::mutex> l(lock_);
        // Copied, so that a sink runs without the lock and may itself subscribe or publish.
        sinks = sinks_;
    }
    for (const Sink& s : sinks) s(event);
}

}  // namespace zugw
