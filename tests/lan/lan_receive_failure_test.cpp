// The listener thread ends when a receive fails, and the next call starts
// it again.  Not under Wine, which does not report a refused datagram to the
// socket that sent it.
#include "lan/lan_fixture.h"

namespace {

using namespace lantest;

// A failed receive ends the thread; the next call finds it ended and starts
// a new socket and thread.  The receive is made to fail through the
// listener's own socket: connected to a closed port, it learns of the
// refusal.  That is done while the listener waits for the window, so the
// listener's next receive comes after it.
TEST_F(LanListenerTest, AfterAFailedReceiveTheNextCallStartsAgain) {
    std::uint16_t port = FreeUdpPort();
    zu::LanListener& l = Alarm(port);
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    plat::SocketHandle socket = l.Socket();
    std::uint16_t closed = FreeUdpPort();
    bool refused = false;
    window_.SetHook([&] {
        std::uint32_t loopback = AddressOf("127.0.0.1");
        refused = plat::Connect(socket, plat::MakeAddr(loopback, closed)) == 0 && plat::Send(socket, "x", 1) == 1;
        window_.SetHook(nullptr);
    });
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(80)));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_TRUE(test::WaitUntil([&] { return l.Socket() == plat::kInvalidSocket; }));
    ASSERT_TRUE(test::WaitUntil([&] { return l.ThreadEnded(); }));
    ASSERT_TRUE(refused);

    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    ASSERT_NE(plat::kInvalidSocket, l.Socket());
    EXPECT_EQ(port, l.LocalPort());
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(80)));
    EXPECT_TRUE(window_.WaitFor(2));
}

}  // namespace
