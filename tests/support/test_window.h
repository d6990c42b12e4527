// A window for the messages of the LAN listeners: it copies every message it
// gets while the sender waits, as a window procedure must (the addresses are
// valid only during the call).  A real window with a message loop of its own
// on Windows; the application-owned record elsewhere.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ZuDvrNet.h"

namespace test {

struct LanMessage {
    std::uint32_t message = 0;
    std::array<std::uint8_t, 1024> buffer{};
    std::array<std::uint8_t, 16> sender{};  // the IPv4 socket address record as it lay
};

class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    ZuWindowHandle Handle() const;
    std::vector<LanMessage> Seen() const;
    // Until at least n messages arrived; false after ms.
    bool WaitFor(std::size_t n, std::uint32_t ms = 10000) const;

    // Runs inside the window procedure after each message is recorded,
    // while the listener waits for the procedure to return.
    void SetHook(std::function<void()> hook);

    struct Impl;

private:
    void Record(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<LanMessage> seen_;
    std::function<void()> hook_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test
