// LAN discovery: sends one search probe and lists the recorders that answer
// within a few seconds.  The answers arrive as messages to a window: here
// the project's small tool window (platform/app_window.h), which is a
// message-only HWND on Windows and the header's ZuWindow record elsewhere;
// an application gives its own window instead.
//
//   lan_discovery [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "ZuDvrNet.h"
#include "platform/app_window.h"

namespace {
constexpr std::uint32_t kAnswerMessage = 0x0400 + 77;  // any message number of the application's
}

// The listener keeps the window (and so what its handler uses) until the
// library is unloaded at the process's end: both live as long as the process.
struct Found {
    std::mutex lock;
    std::set<std::string> recorders;
};

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    static Found found;
    // The message is sent: the buffers are valid until this handler returns.
    static plat::AppWindow* window = new plat::AppWindow([](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
        if (message != kAnswerMessage) return;
        const char* answer = reinterpret_cast<const char*>(wParam);
        std::string sender(answer + ZU_LAN_SENDER_OFFSET, 16);  // dotted text with its NUL
        sender.resize(sender.find('\0') == std::string::npos ? 16 : sender.find('\0'));
        std::lock_guard<std::mutex> g(found.lock);
        if (found.recorders.insert(sender).second) std::printf("recorder at %s\n", sender.c_str());
    });
    const ZuResult r = ZU_DVR_NET_SearchServer(window->Handle(), kAnswerMessage);
    if (r != 0) {
        std::fprintf(stderr, "search failed: 0x%08X\n", static_cast<unsigned>(r));
        return 1;
    }
    window->RunFor(static_cast<std::uint32_t>(seconds) * 1000u);
    std::lock_guard<std::mutex> g(found.lock);
    std::printf("%zu recorder(s) answered\n", found.recorders.size());
    return found.recorders.empty() ? 1 : 0;
}
