// Unloading the library stops both LAN listeners: their threads end and
// their ports are free again, and a new load starts them afresh.
#include <gtest/gtest.h>

#include "ZuDvrNet.h"
#include "platform/loaded_library.h"
#include "platform/net.h"
#include "sim/lan/alarm_sender.h"
#include "sim/lan/lan_constants.h"
#include "support/test_window.h"

namespace {

using StartFn = ZuResult(ZU_STDCALL*)(ZuWindowHandle, uint32_t);

// Tries to bind the port and closes the socket whatever the outcome, so the check itself does not
// keep the port in use.
bool PortFree(std::uint16_t port) {
    plat::SocketHandle s = plat::UdpSocket();
    bool free = plat::BindAny(s, port) == 0;
    plat::CloseSocket(s);
    return free;
}

TEST(LanUnload, StopsBothListenersAndFreesTheirPorts) {
    plat::NetStartup();
    sim::AlarmSender sender;
    ASSERT_TRUE(sender.Valid());
    // The second round loads the library again after a full unload, so it fails if the first one
    // left a port bound.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        // Declared before the library and so destroyed after it, which keeps the window alive
        // while the alarm thread may still deliver to it.
        test::TestWindow window;
        plat::LoadedLibrary library(ZU_LIBRARY_PATH);
        ASSERT_TRUE(library.Loaded());
        auto search = reinterpret_cast<StartFn>(library.Symbol("ZU_DVR_NET_SearchServer"));
        auto alarm = reinterpret_cast<StartFn>(library.Symbol("ZU_DVR_NET_SetAlarmMsg"));
        ASSERT_TRUE(search && alarm);
        ASSERT_EQ(ZU_OK, search(nullptr, 0));
        ASSERT_EQ(ZU_OK, alarm(window.Handle(), 0x8001));
        ASSERT_TRUE(sender.ToHost("127.0.0.1", sim::MarkedDatagram(80)));
        // A delivered alarm proves that the listener thread is running, so the unload below has to
        // end a live thread.
        ASSERT_TRUE(window.WaitFor(1));
        EXPECT_FALSE(PortFree(sim::kClientSearchPort));
        EXPECT_FALSE(PortFree(sim::kAlarmPort));

        ASSERT_TRUE(library.Unload()) << "nothing may keep the library loaded";
        EXPECT_TRUE(PortFree(sim::kClientSearchPort));
        EXPECT_TRUE(PortFree(sim::kAlarmPort));
    }
}

}  // namespace
