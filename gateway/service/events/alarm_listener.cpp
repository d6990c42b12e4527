#include "events/alarm_listener.h"

#include <cstring>
#include <mutex>

namespace zugw {

namespace {

constexpr std::uint32_t kAlarmMessage = 0x0400 + 26;  // any number: the procedure below is the window's only one

// The library keeps the window record for the process's life: it and what
// it reaches are never freed.
struct State {
    std::mutex lock;
    std::function<void(Event)> sink;
    std::map<std::string, std::string> recorders;
};
State& Shared() {
    static State* s = new State();
    return *s;
}

std::string Hex(const std::uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

intptr_t OnMessage(ZuWindow*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != kAlarmMessage || !wParam) return 0;
    std::uint16_t port = 0;
    if (lParam) {
        // sockaddr_in: family (2 bytes), then the port in network byte order.
        const auto* sa = reinterpret_cast<const std::uint8_t*>(lParam);
        port = static_cast<std::uint16_t>(sa[2] << 8 | sa[3]);
    }
    State& s = Shared();
    std::function<void(Event)> sink;
    std::map<std::string, std::string> recorders;
    {
        std::lock_guard<std::mutex> l(s.lock);
        sink = s.sink;
        recorders = s.recorders;
    }
    if (sink) sink(DecodeAlarm(reinterpret_cast<const std::uint8_t*>(wParam), port, recorders));
    return 0;
}

ZuWindow& Window() {
    static ZuWindow* w = new ZuWindow{&OnMessage, 0};
    return *w;
}

}  // namespace

Event DecodeAlarm(const std::uint8_t* b, std::uint16_t senderPort, const std::map<std::string, std::string>& recorders) {
    Event e;
    e.type = "alarm";
    // Bytes 8 to 23: the sender's dotted address, written by the library.
    char sender[17] = {};
    std::memcpy(sender, b + ZU_LAN_SENDER_OFFSET, 16);
    e.fields["sender"] = std::string(sender);
    e.fields["senderPort"] = senderPort;
    e.fields["head"] = Hex(b, 4);
    e.fields["mark"] = Hex(b + 4, 4);
    // The datagram's length is not handed over: its data runs to the last
    // byte that is not zero (at least the 80 bytes every alarm has).
    size_t end = ZU_LAN_BUFFER_SIZE;
    while (end > ZU_LAN_MIN_LENGTH && b[end - 1] == 0) --end;
    e.fields["data"] = Hex(b + 24, end - 24);
    auto it = recorders.find(sender);
    if (it != recorders.end()) e.recorder = it->second;
    return e;
}

bool AlarmListener::Start(std::function<void(Event)> sink, ZuResult* rc) {
    {
        std::lock_guard<std::mutex> l(Shared().lock);
        Shared().sink = std::move(sink);
    }
    *rc = ZU_DVR_NET_SetAlarmMsg(&Window(), kAlarmMessage);
    return *rc == 0;
}

void AlarmListener::Stop() {
    ZU_DVR_NET_SetAlarmMsg(nullptr, 0);
    std::lock_guard<std::mutex> l(Shared().lock);
    Shared().sink = nullptr;
}

void AlarmListener::SetRecorders(std::map<std::string, std::string> byAddress) {
    std::lock_guard<std::mutex> l(Shared().lock);
    Shared().recorders = std::move(byAddress);
}

}  // namespace zugw
