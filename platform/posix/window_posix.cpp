// Without a windowing system, window messages go through one delivery
// thread of the library: posted messages queue up in order, sent messages
// are handled there too while the sender waits.
#include "platform/window.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat {
namespace {

struct Message {
    ZuWindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    // Set for sent messages: the sender waits for done.
    bool* done = nullptr;
    std::intptr_t* result = nullptr;
};

class Delivery {
public:
    ~Delivery() {
        {
            std::lock_guard<std::mutex> g(m_);
            quit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    bool Post(const Message& msg) {
        std::lock_guard<std::mutex> g(m_);
        if (quit_) return false;
        StartLocked();
        queue_.push_back(msg);
        cv_.notify_all();
        return true;
    }

    std::intptr_t Send(Message msg) {
        if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) {
            return msg.window->proc(msg.window, msg.message, msg.wParam, msg.lParam);
        }
        bool done = false;
        std::intptr_t result = 0;
        msg.done = &done;
        msg.result = &result;
        std::unique_lock<std::mutex> l(m_);
        if (quit_) return 0;
        StartLocked();
        // Sent messages are handled before the posted ones still waiting, as a
        // window thread handles them.
        queue_.push_front(msg);
        cv_.notify_all();
        doneCv_.wait(l, [&] { return done; });
        return result;
    }

private:
    void StartLocked() {
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }

    void Run() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            cv_.wait(l, [this] { return quit_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Message msg = queue_.front();
            queue_.pop_front();
            l.unlock();
            std::intptr_t r = msg.window->proc(msg.window, msg.message, msg.wParam, msg.lParam);
            l.lock();
            if (msg.done) {
                *msg.result = r;
                *msg.done = true;
                doneCv_.notify_all();
            }
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable doneCv_;
    std::deque<Message> queue_;
    bool quit_ = false;
    std::thread thread_;
};

Delivery& TheDelivery() {
    static Delivery d;
    return d;
}

}  // namespace

void PrepareMessageDelivery() { TheDelivery(); }

bool PostWindowMessage(ZuWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    if (!window || !window->proc) return false;
    return TheDelivery().Post(Message{window, message, wParam, lParam});
}

std::intptr_t SendWindowMessage(ZuWindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) {
    if (!window || !window->proc) return 0;
    return TheDelivery().Send(Message{window, message, wParam, lParam});
}

}  // namespace plat
