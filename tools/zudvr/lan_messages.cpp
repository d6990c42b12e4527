#include "lan_messages.h"

#include <cstring>

#include "platform/app_window.h"

namespace zudvr {

namespace {
constexpr std::uint32_t kLanMessage = 0x8000 + 0x4C;  // in the application's range

// Windows handed to the library, kept reachable for the rest of the process
// (so leak checkers see them as held, not lost).
std::vector<plat::AppWindow*>& KeptWindows() {
    static auto* kept = new std::vector<plat::AppWindow*>();
    return *kept;
}
std::mutex g_keptLock;
}  // namespace

struct LanInbox::State {
    std::mutex lock;
    bool open = true;
    std::vector<LanDatagram> received;
    std::function<void(const LanDatagram&)> onEach;
    plat::AppWindow* window = nullptr;
};

LanInbox::LanInbox(std::function<void(const LanDatagram&)> onEach) : state_(std::make_shared<State>()) {
    state_->onEach = std::move(onEach);
    std::shared_ptr<State> state = state_;
    // The library keeps the window after the command (a listener runs until
    // the library is unloaded), so the window lives as long as the process.
    state_->window = new plat::AppWindow([state](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        if (message != kLanMessage || !wParam || !lParam) return;
        const auto* buffer = reinterpret_cast<const std::uint8_t*>(wParam);
        const auto* sender = reinterpret_cast<const std::uint8_t*>(lParam);
        LanDatagram d;
        std::size_t textLength = 0;
        while (textLength < 16 && buffer[ZU_LAN_SENDER_OFFSET + textLength]) ++textLength;
        d.address.assign(reinterpret_cast<const char*>(buffer) + ZU_LAN_SENDER_OFFSET, textLength);
        d.port = sender[2] << 8 | sender[3];
        std::size_t length = ZU_LAN_BUFFER_SIZE;
        while (length > 0 && buffer[length - 1] == 0) --length;
        d.bytes.assign(buffer, buffer + length);
        std::lock_guard<std::mutex> g(state->lock);
        if (!state->open) return;
        state->received.push_back(d);
        if (state->onEach) state->onEach(d);
    });
    std::lock_guard<std::mutex> g(g_keptLock);
    KeptWindows().push_back(state_->window);
}

LanInbox::~LanInbox() { Close(); }

ZuWindowHandle LanInbox::Window() const { return state_->window->Handle(); }

std::uint32_t LanInbox::Message() const { return kLanMessage; }

void LanInbox::RunFor(double seconds) { state_->window->RunFor(static_cast<std::uint32_t>(seconds * 1000.0)); }

std::vector<LanDatagram> LanInbox::Close() {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->open = false;
    return state_->received;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace zudvr
