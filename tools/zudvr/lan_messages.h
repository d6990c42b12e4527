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

}  // namespace zudvr
