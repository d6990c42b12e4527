// A window of a tool for the library's messages: a message-only window on
// Windows, whose messages are handled while RunFor pumps them on the thread
// that made it; elsewhere the window record of the public header, called on
// the library's delivery thread.  For the tools; not part of the library.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "ZuDvrNet.h"

namespace plat {

class AppWindow {
public:
    using Handler = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;
    explicit AppWindow(Handler handler);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    ZuWindowHandle Handle() const;
    // Handles messages for ms milliseconds, or until Quit.
    void RunFor(std::uint32_t ms);
    // From any thread: ends RunFor, now and for good.
    void Quit();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
