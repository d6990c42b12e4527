// LAN listeners that the tests build on ports of their own, with the
// simulator's responder and alarm sender, inside the private namespace.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/net.h"
#include "sdk/lan/lan_listener.h"
#include "sim/lan/alarm_sender.h"
#include "sim/lan/lan_constants.h"
#include "sim/lan/lan_responder.h"
#include "support/recorder_fixture.h"
#include "support/test_window.h"

namespace lantest {


using sim::Datagram;
using test::LanMessage;
using test::TestWindow;

constexpr std::uint32_t kMessage = 0x8123;  // WM_APP + 0x123
constexpr std::uint32_t kOtherMessage = 0x8321;

inline std::uint16_t PortOf(const plat::SockAddrV4& a) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&a.portNbo);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// A port that nothing holds at the moment.
inline std::uint16_t FreeUdpPort() {
    plat::SocketHandle s = plat::UdpSocket();
    plat::BindAny(s, 0);
    plat::SockAddrV4 at{};
    plat::LocalAddr(s, &at);
    plat::CloseSocket(s);
    return PortOf(at);
}

inline std::uint32_t AddressOf(const std::string& text) {
    std::uint32_t a = 0;
    plat::ParseIPv4(text.c_str(), &a);
    return a;
}

// What the window must receive for a datagram sent from the address from:
// the datagram's first 1,024 bytes, the address text and its NUL at byte 8,
// zeros after the datagram.
inline std::array<std::uint8_t, 1024> Expected(const Datagram& sent, const std::string& from) {
    std::array<std::uint8_t, 1024> e{};
    std::memcpy(e.data(), sent.data(), std::min(sent.size(), e.size()));
    std::memcpy(e.data() + sim::kLanSenderOffset, from.c_str(), from.size() + 1);
    return e;
}

inline void ExpectSender(const LanMessage& m, const std::string& from) {
    EXPECT_EQ(2, m.sender[0] | m.sender[1] << 8) << "family";
    std::uint32_t addr = AddressOf(from);
    EXPECT_EQ(0, std::memcmp(m.sender.data() + 4, &addr, 4)) << "address";
    for (int i = 8; i < 16; ++i) EXPECT_EQ(0, m.sender[i]) << "padding byte " << i;
}

class LanListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(responder_.Start(0));
        ASSERT_TRUE(sender_.Valid());
        answerFrom_ = responder_.SeenFrom();
        straightFrom_ = sender_.SeenFrom(false);
        groupFrom_ = sender_.SeenFrom(true);
        ASSERT_FALSE(answerFrom_.empty() || straightFrom_.empty() || groupFrom_.empty());
    }

    zu::LanListener& Search(std::uint16_t port = 0) {
        zu::LanListenerConfig c = zu::SearchListenerConfig();
        c.port = port;
        c.probePort = responder_.ProbePort();
        listener_.reset(new zu::LanListener(c));
        return *listener_;
    }
    zu::LanListener& Alarm(std::uint16_t port = 0) {
        zu::LanListenerConfig c = zu::AlarmListenerConfig();
        c.port = port;
        c.probePort = responder_.ProbePort();  // where a probe would go: none may
        listener_.reset(new zu::LanListener(c));
        return *listener_;
    }
    // Straight to the listener's port on the host.
    bool SendStraight(const Datagram& d) { return sender_.ToHost("127.0.0.1", d, listener_->LocalPort()); }

    TestWindow window_;  // outlives the listener, which may deliver to it
    TestWindow other_;
    sim::LanResponder responder_;
    sim::AlarmSender sender_;
    std::unique_ptr<zu::LanListener> listener_;
    // Where the datagrams come from, as this host sees it.
    std::string answerFrom_, straightFrom_, groupFrom_;
};

}  // namespace lantest
