// LAN listeners built by the tests on ports of their own, against the
// simulator's responder and alarm sender, inside the private namespace.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/net.h"
#include "sdk/lan/lan_listener.h"
#include "sim/alarm_sender.h"
#include "sim/lan_constants.h"
#include "sim/lan_responder.h"
#include "support/recorder_fixture.h"
#include "support/test_window.h"

namespace {

using sim::Datagram;
using test::LanMessage;
using test::TestWindow;

constexpr std::uint32_t kMessage = 0x8123;  // WM_APP + 0x123
constexpr std::uint32_t kOtherMessage = 0x8321;

std::uint16_t PortOf(const plat::SockAddrV4& a) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&a.portNbo);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// A port that nothing holds at the moment.
std::uint16_t FreeUdpPort() {
    plat::SocketHandle s = plat::UdpSocket();
    plat::BindAny(s, 0);
    plat::SockAddrV4 at{};
    plat::LocalAddr(s, &at);
    plat::CloseSocket(s);
    return PortOf(at);
}

std::uint32_t AddressOf(const std::string& text) {
    std::uint32_t a = 0;
    plat::ParseIPv4(text.c_str(), &a);
    return a;
}

// What the window must receive for a datagram sent from the address from:
// the datagram's first 1,024 bytes, the address text and its NUL at byte 8,
// zeros after the datagram.
std::array<std::uint8_t, 1024> Expected(const Datagram& sent, const std::string& from) {
    std::array<std::uint8_t, 1024> e{};
    std::memcpy(e.data(), sent.data(), std::min(sent.size(), e.size()));
    std::memcpy(e.data() + sim::kLanSenderOffset, from.c_str(), from.size() + 1);
    return e;
}

void ExpectSender(const LanMessage& m, const std::string& from) {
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
};

TEST_F(LanListenerTest, TwoCallsShareSocketAndThreadAndSendOneProbeEach) {
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    ASSERT_TRUE(responder_.WaitForProbes(1, 10000));
    ASSERT_TRUE(window_.WaitFor(1));
    plat::SocketHandle socket = l.Socket();
    ASSERT_TRUE(test::WaitUntil([&] { return l.ThreadId() != 0; }));
    std::uint32_t thread = l.ThreadId();

    ASSERT_EQ(ZU_OK, l.Start(other_.Handle(), kOtherMessage));
    ASSERT_TRUE(responder_.WaitForProbes(2, 10000));
    ASSERT_TRUE(other_.WaitFor(1));
    EXPECT_EQ(socket, l.Socket());
    EXPECT_EQ(thread, l.ThreadId());

    std::vector<Datagram> probes = responder_.Probes();
    ASSERT_EQ(2u, probes.size());
    for (const Datagram& p : probes) {
        EXPECT_EQ(std::string(sim::kProbeText), std::string(p.begin(), p.end()));
    }
    EXPECT_EQ(l.LocalPort(), PortOf(responder_.LastProber())) << "probes leave from the listener's socket";
    // The first answer went to the first window; every later one goes to the
    // second, with the second message number.
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(100, 9)));
    ASSERT_TRUE(other_.WaitFor(2));
    EXPECT_EQ(1u, window_.Seen().size());
    EXPECT_EQ(kMessage, window_.Seen()[0].message);
    for (const LanMessage& m : other_.Seen()) EXPECT_EQ(kOtherMessage, m.message);
}

TEST_F(LanListenerTest, AnAnswerCarriesTheResponderAddressOverItsOwnText) {
    Datagram answer = sim::MarkedDatagram(200, 3);
    responder_.SetAnswer(answer);
    ASSERT_EQ(ZU_OK, Search().Start(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));
    LanMessage m = window_.Seen()[0];
    EXPECT_EQ(Expected(answer, responder_.Address()), m.buffer);
    ExpectSender(m, responder_.Address());
}

struct LengthCase {
    const char* name;
    std::size_t sent;
    bool delivered;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class DatagramLength : public LanListenerTest, public ::testing::WithParamInterface<LengthCase> {};

// A datagram that is dropped is told apart by the marked one sent after it:
// one socket, one thread, datagrams on loopback in order.
TEST_P(DatagramLength, IsDeliveredFromEightyBytesAndCutToTheBuffer) {
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));  // the responder's answer
    Datagram d = sim::MarkedDatagram(GetParam().sent, 5);
    Datagram after = sim::MarkedDatagram(90, 77);
    ASSERT_TRUE(SendStraight(d));
    ASSERT_TRUE(SendStraight(after));
    std::size_t n = GetParam().delivered ? 3 : 2;
    ASSERT_TRUE(window_.WaitFor(n));
    std::vector<LanMessage> seen = window_.Seen();
    ASSERT_EQ(n, seen.size());
    if (GetParam().delivered) {
        EXPECT_EQ(Expected(d, sender_.Address()), seen[1].buffer);
    }
    EXPECT_EQ(Expected(after, sender_.Address()), seen.back().buffer);
    ExpectSender(seen.back(), sender_.Address());
}

INSTANTIATE_TEST_SUITE_P(Lengths, DatagramLength,
                         ::testing::Values(LengthCase{"Bytes79", 79, false}, LengthCase{"Bytes80", 80, true},
                                           LengthCase{"Bytes1024", 1024, true},
                                           LengthCase{"Bytes1025", 1025, true},
                                           LengthCase{"Bytes1500", 1500, true}),
                         [](const ::testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });

TEST_F(LanListenerTest, DatagramsWithoutTheValueAtBytesFourToSevenAreDropped) {
    zu::LanListener& l = Alarm();
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    Datagram bigEndian = sim::MarkedDatagram(120);
    std::reverse(bigEndian.begin() + 4, bigEndian.begin() + 8);
    Datagram shifted = sim::MarkedDatagram(120);
    shifted.insert(shifted.begin(), 0);
    Datagram oneByteOff = sim::MarkedDatagram(120);
    oneByteOff[7] ^= 0x01;
    for (const Datagram& d : {bigEndian, shifted, oneByteOff}) ASSERT_TRUE(SendStraight(d));
    Datagram marked = sim::MarkedDatagram(120, 1);
    ASSERT_TRUE(SendStraight(marked));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_EQ(1u, window_.Seen().size());
    EXPECT_EQ(Expected(marked, sender_.Address()), window_.Seen()[0].buffer);
}

// The listener handles a datagram that waits before a probe request, so a
// probe that reaches the responder marks the datagrams sent before it as
// handled.
TEST_F(LanListenerTest, WithoutAWindowDatagramsAreReceivedAndDropped) {
    responder_.SetSilent(true);
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.Start(nullptr, kMessage));
    ASSERT_TRUE(responder_.WaitForProbes(1, 10000));
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(100, 1)));
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(100, 2)));
    ASSERT_EQ(ZU_OK, l.Start(nullptr, kMessage));
    ASSERT_TRUE(responder_.WaitForProbes(2, 10000));

    Datagram answer = sim::MarkedDatagram(100, 3), later = sim::MarkedDatagram(100, 4);
    responder_.SetAnswer(answer);
    responder_.SetSilent(false);
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_TRUE(SendStraight(later));
    ASSERT_TRUE(window_.WaitFor(2));
    std::vector<LanMessage> seen = window_.Seen();
    ASSERT_EQ(2u, seen.size()) << "nothing received without a window is kept";
    EXPECT_EQ(Expected(answer, responder_.Address()), seen[0].buffer);
    EXPECT_EQ(Expected(later, sender_.Address()), seen[1].buffer);
}

TEST_F(LanListenerTest, AlarmsArriveStraightToTheHostAndThroughTheGroup) {
    zu::LanListener& l = Alarm();
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    Datagram straight = sim::MarkedDatagram(96, 11), grouped = sim::MarkedDatagram(96, 22);
    ASSERT_TRUE(SendStraight(straight));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_TRUE(sender_.ToGroup(grouped, l.LocalPort()));
    ASSERT_TRUE(window_.WaitFor(2));
    std::vector<LanMessage> seen = window_.Seen();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(Expected(straight, sender_.Address()), seen[0].buffer);
    EXPECT_EQ(Expected(grouped, sender_.Address()), seen[1].buffer);
    ExpectSender(seen[1], sender_.Address());
    EXPECT_TRUE(responder_.Probes().empty()) << "the alarm listener never probes";
}

TEST_F(LanListenerTest, AlarmCallsWithAnotherWindowKeepSocketAndThread) {
    zu::LanListener& l = Alarm();
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    ASSERT_TRUE(test::WaitUntil([&] { return l.ThreadId() != 0; }));
    plat::SocketHandle socket = l.Socket();
    std::uint32_t thread = l.ThreadId();
    ASSERT_EQ(ZU_OK, l.Start(other_.Handle(), kOtherMessage));
    EXPECT_EQ(socket, l.Socket());
    EXPECT_EQ(thread, l.ThreadId());
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(80)));
    ASSERT_TRUE(other_.WaitFor(1));
    EXPECT_EQ(kOtherMessage, other_.Seen()[0].message);
    EXPECT_TRUE(window_.Seen().empty());
}

class PortTaken : public LanListenerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PortTaken, FailsWithTheBindCodeAndHoldsNoSocket) {
    plat::SocketHandle holder = plat::UdpSocket();
    ASSERT_EQ(0, plat::BindAny(holder, 0));
    plat::SockAddrV4 at{};
    ASSERT_TRUE(plat::LocalAddr(holder, &at));
    zu::LanListener& l = GetParam() ? Search(PortOf(at)) : Alarm(PortOf(at));
    EXPECT_EQ(static_cast<ZuResult>(0x10000018), l.Start(window_.Handle(), kMessage));
    EXPECT_EQ(plat::kInvalidSocket, l.Socket());
    EXPECT_EQ(0u, l.ThreadId());
    // Once the port is free, the next call starts the listener on it.
    plat::CloseSocket(holder);
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    EXPECT_EQ(PortOf(at), l.LocalPort());
}

INSTANTIATE_TEST_SUITE_P(Listeners, PortTaken, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Search" : "Alarm"; });

// A failed receive ends the thread; the next call finds it ended and starts
// a new socket and thread.  The receive is made to fail through the
// listener's own socket: connected to a closed port, it learns of the refusal.
TEST_F(LanListenerTest, AfterAFailedReceiveTheNextCallStartsAgain) {
    std::uint16_t port = FreeUdpPort();
    zu::LanListener& l = Alarm(port);
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    std::uint32_t loopback = AddressOf("127.0.0.1");
    ASSERT_EQ(0, plat::Connect(l.Socket(), plat::MakeAddr(loopback, FreeUdpPort())));
    ASSERT_EQ(1, plat::Send(l.Socket(), "x", 1));
    ASSERT_TRUE(test::WaitUntil([&] { return l.Socket() == plat::kInvalidSocket; }));
    ASSERT_TRUE(test::WaitUntil([&] { return l.ThreadEnded(); }));

    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    ASSERT_NE(plat::kInvalidSocket, l.Socket());
    EXPECT_EQ(port, l.LocalPort());
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(80)));
    EXPECT_TRUE(window_.WaitFor(1));
}

TEST_F(LanListenerTest, StopEndsTheThreadAndFreesThePort) {
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));
    std::uint16_t port = l.LocalPort();
    l.Stop();
    EXPECT_EQ(plat::kInvalidSocket, l.Socket());
    EXPECT_EQ(0u, l.ThreadId());
    plat::SocketHandle s = plat::UdpSocket();
    EXPECT_EQ(0, plat::BindAny(s, port)) << "the listener's socket is closed";
    plat::CloseSocket(s);
    // And it can be started again.
    ASSERT_EQ(ZU_OK, l.Start(window_.Handle(), kMessage));
    EXPECT_TRUE(window_.WaitFor(2));
}

}  // namespace
