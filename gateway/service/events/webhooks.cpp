/*
 * Queues each event as JSON text and delivers the queue in order from one worker thread. Start
 * splits the URL and launches that thread, Post only appends and wakes it, and Stop sets the flag
 * and joins it. The lock covers the queue and the stop flag but is not held during a delivery, so
 * a slow server does not block Post.
 */
#include "events/webhooks.h"

#include <httplib.h>

namespace zugw {

Webhook::Webhook(WebhookConfig config, Metrics* metrics, std::function<void(const std::string&)> log)
    : config_(std::move(config)), metrics_(metrics), log_(std::move(log)) {}

Webhook::~Webhook() { Stop(); }

bool Webhook::Start(std::string* error) {
    // scheme://authority/path: httplib's client takes the first two parts.
    const size_t scheme = config_.url.find("://");
    const size_t slash = scheme == std::string::npos ? std::string::npos : config_.url.find('/', scheme + 3);
    origin_ = config_.url.substr(0, slash);
    path_ = slash == std::string::npos ? "/" : config_.url.substr(slash);
    if (scheme == std::string::npos || origin_.size() <= scheme + 3) {
        *error = "the webhook's URL has no host";
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Webhook::Stop() {
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Webhook::Post(const Event& event) {
    {
        std::lock_guard<std::mutex> l(lock_);
        if (stop_) return;
        if (queue_.size() >= config_.queue) {
            if (metrics_) metrics_->Add("zudvr_gateway_webhook_dropped_total", {{"url", origin_}});
            return;
        }
        queue_.push_back(event.ToJson().dump());
    }
    changed_.notify_all();
}

bool Webhook::Deliver(const std::string& body) {
    httplib::Client client(origin_);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    client.set_write_timeout(5, 0);
    httplib::Headers headers;
    if (!config_.token.empty()) headers.emplace("Authorization", "Bearer " + config_.token);
    auto res = client.Post(path_.c_str(), headers, body, "application/json");
    // No response at all, such as a refused connection or a time-out, counts as a failure just
    // like a status outside 200 to 299.
    return res && res->status >= 200 && res->status < 300;
}

void Webhook::Run() {
    for (;;) {
        std::string body;
        {
            std::unique_lock<std::mutex> l(lock_);
            changed_.wait(l, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            body = std::move(queue_.front());
            queue_.pop_front();
        }
        std::chrono::milliseconds backoff(500);
        bool delivered = false;
        for (int attempt = 0; attempt <= config_.retries; ++attempt) {
            if (Deliver(body)) {
                delivered = true;
                break;
            }
            std::unique_lock<std::mutex> l(lock_);
            // Waits on the stop flag alone: a Post wakes this thread but does not cut the backoff
            // short, while Stop ends it at once. The waits run 0.5, 1, 2, 4, 8, 16 and then 30
            // seconds.
            if (changed_.wait_for(l, backoff, [this] { return stop_; })) return;
            backoff = std::min(backoff * 2, std::chrono::milliseconds(30000));
        }
        if (metrics_)
            metrics_->Add(delivered ? "zudvr_gateway_webhook_deliveries_total" : "zudvr_gateway_webhook_failures_total",
                          {{"url", origin_}});
        if (!delivered) log_("webhook " + origin_ + ": an event was not delivered after " +
                             std::to_string(config_.retries + 1) + " attempts");
    }
}

}  // namespace zugw
