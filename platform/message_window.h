// A window that receives the library's window messages and hands each to a
// function, for the library's users (the tools, the tests): on Windows a
// message-only window whose messages a thread of its own pumps, elsewhere
// the application-owned window record of the public header.  Not part of
// the library.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "ZuDvrNet.h"

namespace plat {

class MessageWindow {
public:
    using Handler = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;

    // The handler runs on the window's thread (Windows) or on the library's
    // delivery thread, one message at a time, in posting order.
    explicit MessageWindow(Handler handler);
    // Returns once the messages posted before it through this process's
    // copy of the library were handled; no message may be on its way from
    // elsewhere (close the devices, wait for their last report).
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    ZuWindowHandle Handle() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
