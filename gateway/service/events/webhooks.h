// Events POSTed as JSON to each configured URL, from a queue of its own:
// bounded (a full queue drops the event, counted), retried with backoff,
// every post bounded in time.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/gateway_config.h"
#include "events/event.h"
#include "metrics/metrics.h"

namespace zugw {

class Webhook {
public:
    Webhook(WebhookConfig config, Metrics* metrics, std::function<void(const std::string&)> log);
    ~Webhook();  // Stop()
    bool Start(std::string* error);
    void Stop();  // what is still queued is dropped
    void Post(const Event& event);

private:
    void Run();
    bool Deliver(const std::string& body);

    WebhookConfig config_;
    Metrics* metrics_;
    std::function<void(const std::string&)> log_;
    std::string origin_, path_;  // scheme://host:port and the path
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace zugw
