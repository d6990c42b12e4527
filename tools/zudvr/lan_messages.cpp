/*
 * Receives LAN datagrams as messages to a window, stores them, and formats them as JSON fields or
 * text. The window's handler and the inbox share one State, which outlives the inbox because the
 * handler holds a reference too; a message that comes after Close finds it closed and is dropped.
 * ListenFor drives the window in short slices until time or an interrupt ends the wait.
 */
#include "lan_messages.h"

#include <cstring>

#include "json_writer.h"
#include "platform/app_window.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <chrono>

namespace zudvr {

namespace {
constexpr std::uint32_t kLanMessage = 0x8000 + 0x4C;  // in the application's range

// Windows handed to the library, kept reachable for the rest of the process
// (so leak checkers see them as held, not lost).
std::vector<plat::AppWindow*>& KeptWindows() {
    // The vector is never deleted, so no destructor at exit takes the pointers away.
    static auto* kept = new std::vector<plat::AppWindow*>();
    return *kept;
}
std::mutex g_keptLock;
}  // namespace

// lock guards open and received. onEach is called with it held, so a callback that calls Close on
// the same inbox would deadlock.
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
        // The address text may fill all 16 bytes without a terminating zero, so the count is
        // limited as well.
        std::size_t textLength = 0;
        while (textLength < 16 && buffer[ZU_LAN_SENDER_OFFSET + textLength]) ++textLength;
        d.address.assign(reinterpret_cast<const char*>(buffer) + ZU_LAN_SENDER_OFFSET, textLength);
        // The port lies at bytes 2 and 3, high byte first: 0x1F 0x90 is 8080.
        d.port = sender[2] << 8 | sender[3];
        // The search for the last nonzero byte starts at the buffer's end, so all
        // ZU_LAN_BUFFER_SIZE bytes must be readable.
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
    // Waits for a datagram that is just being stored, so the copy includes it. A second call, such
    // as the destructor's, returns the same list.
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

void WriteDatagramFields(JsonWriter& json, const LanDatagram& d) {
    json.Field("address", d.address).Field("port", d.port).Field("length", d.bytes.size());
    std::uint32_t mark = 0;
    // The lowest byte comes first: 01 02 00 00 gives 0x00000201. Bytes beyond a shortened datagram
    // count as zero, which is what they were when trimmed.
    for (int i = 0; i < 4 && 4 + i < static_cast<int>(d.bytes.size()); ++i)
        mark |= static_cast<std::uint32_t>(d.bytes[4 + i]) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(mark));
    json.Field("mark", text).Field("data", Hex(d.bytes));
}

std::string DatagramText(const LanDatagram& d, bool raw) {
    std::string text = d.address + ":" + std::to_string(d.port) + ", " + std::to_string(d.bytes.size()) + " bytes";
    return raw ? text + " " + Hex(d.bytes) : text;
}

bool ListenFor(LanInbox& inbox, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!plat::Interrupted()) {
        // A slice of at most 0.2 s bounds how long an interrupt goes unnoticed; the last slice is
        // cut to the time left.
        double slice = 0.2;
        if (seconds > 0) {
            const double left = std::chrono::duration<double>(end - Clock::now()).count();
            if (left <= 0) return false;
            slice = std::min(slice, left);
        }
        inbox.RunFor(slice);
    }
    return true;
}

}  // namespace zudvr
