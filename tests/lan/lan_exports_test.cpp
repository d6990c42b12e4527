// The exports and their two process-wide listeners on the documented ports
// and group, inside the private namespace.  A program of its own, never run
// beside another that uses these ports; under Wine its cases share one
// process, so the ones that need the listeners idle come first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZuDvrNet.h"
#include "platform/net.h"
#include "sim/lan/alarm_sender.h"
#include "sim/lan/lan_constants.h"
#include "sim/lan/lan_responder.h"
#include "support/test_window.h"

namespace {

using sim::Datagram;
using test::TestWindow;

constexpr std::uint32_t kMessage = 0x8401;
constexpr std::uint32_t kOtherMessage = 0x8402;

std::uint16_t PortOf(const plat::SockAddrV4& a) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&a.portNbo);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::string TextAt8(const test::LanMessage& m) {
    return std::string(reinterpret_cast<const char*>(m.buffer.data()) + sim::kLanSenderOffset);
}

// Holds a port on all interfaces, as another program would.
struct PortHolder {
    plat::SocketHandle s = plat::UdpSocket();
    explicit PortHolder(std::uint16_t port) { bound = plat::BindAny(s, port) == 0; }
    ~PortHolder() { plat::CloseSocket(s); }
    bool bound = false;
};

TEST(LanExports, SearchServerWithItsPortTakenReturnsTheBindCode) {
    plat::NetStartup();
    {
        PortHolder holder(sim::kClientSearchPort);
        ASSERT_TRUE(holder.bound);
        EXPECT_EQ(static_cast<ZuResult>(0x10000018), ZU_DVR_NET_SearchServer(nullptr, kMessage));
    }
    // Nothing was kept of the failed call: the next one binds the port.
    EXPECT_EQ(ZU_OK, ZU_DVR_NET_SearchServer(nullptr, kMessage));
    PortHolder again(sim::kClientSearchPort);
    EXPECT_FALSE(again.bound);
}

TEST(LanExports, SetAlarmMsgWithItsPortTakenReturnsTheBindCode) {
    plat::NetStartup();
    {
        PortHolder holder(sim::kAlarmPort);
        ASSERT_TRUE(holder.bound);
        EXPECT_EQ(static_cast<ZuResult>(0x10000018), ZU_DVR_NET_SetAlarmMsg(nullptr, kMessage));
    }
    EXPECT_EQ(ZU_OK, ZU_DVR_NET_SetAlarmMsg(nullptr, kMessage));
    PortHolder again(sim::kAlarmPort);
    EXPECT_FALSE(again.bound);
}

TEST(LanExports, EachSearchCallProbesTheGroupAndLaterAnswersGoToTheLatestWindow) {
    TestWindow first, second;
    sim::LanResponder responder;
    ASSERT_TRUE(responder.Start(sim::kProbePort));
    responder.SetAnswer(sim::MarkedDatagram(300, 1));
    ASSERT_EQ(ZU_OK, ZU_DVR_NET_SearchServer(first.Handle(), kMessage));
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_EQ(ZU_OK, ZU_DVR_NET_SearchServer(second.Handle(), kOtherMessage));
    ASSERT_TRUE(second.WaitFor(1));
    ASSERT_TRUE(responder.WaitForProbes(2, 10000));

    for (const Datagram& p : responder.Probes()) {
        EXPECT_EQ(std::string(sim::kProbeText), std::string(p.begin(), p.end()));
    }
    EXPECT_EQ(sim::kClientSearchPort, PortOf(responder.LastProber()));
    EXPECT_EQ(1u, first.Seen().size());
    EXPECT_EQ(kMessage, first.Seen()[0].message);
    EXPECT_EQ(kOtherMessage, second.Seen()[0].message);
    EXPECT_EQ(responder.SeenFrom(), TextAt8(second.Seen()[0]));
    EXPECT_EQ(0, std::memcmp(second.Seen()[0].buffer.data() + 300, std::string(724, '\0').data(), 724));
    // The windows go away: nothing more may reach them.
    responder.SetSilent(true);
    ASSERT_EQ(ZU_OK, ZU_DVR_NET_SearchServer(nullptr, 0));
    ASSERT_TRUE(responder.WaitForProbes(3, 10000));
}

TEST(LanExports, AlarmsReachTheWindowStraightAndThroughTheGroup) {
    TestWindow first, second;
    sim::AlarmSender sender;
    ASSERT_TRUE(sender.Valid());
    ASSERT_EQ(ZU_OK, ZU_DVR_NET_SetAlarmMsg(first.Handle(), kMessage));
    ASSERT_TRUE(sender.ToHost("127.0.0.1", sim::MarkedDatagram(80, 1)));
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_EQ(ZU_OK, ZU_DVR_NET_SetAlarmMsg(second.Handle(), kOtherMessage));
    ASSERT_TRUE(sender.ToGroup(sim::MarkedDatagram(80, 2)));
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_EQ(1u, first.Seen().size());
    EXPECT_EQ(kOtherMessage, second.Seen()[0].message);
    EXPECT_EQ(sender.SeenFrom(true), TextAt8(second.Seen()[0]));
    EXPECT_EQ(ZU_OK, ZU_DVR_NET_SetAlarmMsg(nullptr, 0));
}

}  // namespace
