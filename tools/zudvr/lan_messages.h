// The LAN listeners' messages as zudvr receives them: a window that keeps
// each datagram with its sender, for discover and alarms.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZuDvrNet.h"

namespace zudvr {

class JsonWriter;

struct LanDatagram {
    std::string address;  // as the library wrote it into the datagram
    int port = 0;         // the sender's
    // The datagram as delivered; the message carries no length, so trailing
    // zero bytes are left off.
    std::vector<std::uint8_t> bytes;
};

class LanInbox {
public:
    // Called for every datagram as it arrives (on the thread that handles
    // the window's messages).
    explicit LanInbox(std::function<void(const LanDatagram&)> onEach = nullptr);
    ~LanInbox();
    LanInbox(const LanInbox&) = delete;
    LanInbox& operator=(const LanInbox&) = delete;

    ZuWindowHandle Window() const;
    std::uint32_t Message() const;
    void RunFor(double seconds);
    // What arrived; afterwards the inbox takes nothing more.
    std::vector<LanDatagram> Close();

    struct State;

private:
    std::shared_ptr<State> state_;
};

std::string Hex(const std::vector<std::uint8_t>& bytes);

// The fields every accepted datagram has (its mark at bytes 4 to 7 and the
// sender's address text at bytes 8 to 23, as the library writes them), with
// the datagram itself as hex, into the JSON object being written.
void WriteDatagramFields(JsonWriter& json, const LanDatagram& datagram);
// "ADDRESS:PORT, N bytes", and the hex with raw.
std::string DatagramText(const LanDatagram& datagram, bool raw);

// Runs inbox until seconds have passed (0: until Ctrl-C); true when an
// interrupt ended it.
bool ListenFor(LanInbox& inbox, double seconds);

}  // namespace zudvr
