/*
 * Checks what the device classes answer without a recorder: the results of calls they do not carry
 * out, how SetAddress spreads an address, and how setDisConnect drops the control connection that
 * SetAddress made.
 */
#include <gtest/gtest.h>

#include "sdk/media/device/cdevice26.h"
#include "sdk/device/probe_device.h"

using namespace zu;

namespace {
// The using-declaration makes members_ public, so the tests can look at the member sockets.
struct OpenDevice26 : CDevice26 {
    using CDevice26::members_;
};
}  // namespace

TEST(DeviceModel, SlotDefaultsOfARecorder) {
    CDevice26 d;
    EXPECT_EQ(ERR_NOT_SUPPORTED, d.SetStreamVolume(0, 1));
    EXPECT_EQ(ERR_NOT_SUPPORTED, d.GetLogCalendar(DvrDate{}, "x"));
    EXPECT_EQ(ERR_NOT_SUPPORTED, d.Slot1(0, 0));
    EXPECT_EQ(ERR_NOT_SUPPORTED, d.Slot5(0));
    // CDevice26 has its own answer here; ProbeDevice below reports ERR_NOT_SUPPORTED for the same
    // call.
    EXPECT_EQ(ERR_NO_LOGOUT, d.Logout());
    EXPECT_EQ(0, d.Slot43());
    EXPECT_EQ(0, d.Slot44(1));
    ProbeDevice p;
    EXPECT_EQ(ERR_NOT_SUPPORTED, p.Logout());
    EXPECT_EQ(ERR_NOT_SUPPORTED, p.StartRealAV(0, 0, 0, 0, 0, 0, nullptr, nullptr));
}

TEST(DeviceModel, SetAddressReachesTheMembersOnlyForShortAddresses) {
    OpenDevice26 d;
    ASSERT_EQ(0, d.SetAddress("127.0.0.1", 5000, "u", "p"));
    ASSERT_NE(nullptr, d.ControlSocket());
    for (DevSocket* m : d.members_) {
        EXPECT_STREQ("127.0.0.1", m->Address());
        EXPECT_EQ(5000, m->Port());
    }
    OpenDevice26 e;
    // These 17 characters are refused, but only after the control socket has taken them; the
    // members keep their empty address.
    EXPECT_EQ(ERR_INVALID_ARG, e.SetAddress("12345678901234567", 5000, nullptr, nullptr));
    EXPECT_STREQ("12345678901234567", e.ControlSocket()->Address());
    for (DevSocket* m : e.members_) EXPECT_STREQ("", m->Address());
    e.setDisConnect();
    d.setDisConnect();
}

TEST(DeviceModel, DisconnectClosesAndDropsTheControlConnection) {
    ProbeDevice p;
    EXPECT_EQ(0, p.setDisConnect());  // nothing to do without a control connection
    ASSERT_EQ(0, p.SetAddress("127.0.0.1", 1, nullptr, nullptr));
    ASSERT_NE(nullptr, p.ControlSocket());
    p.setDisConnect();
    EXPECT_EQ(nullptr, p.ControlSocket());
}
