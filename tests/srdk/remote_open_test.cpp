// The remote-configuration side of a device: the client configuration it
// builds, the port its calls go to, and the open and close of a device for
// remote configuration only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/media/device/cdevice26.h"
#include "sim/recorder/recorder_sim.h"
#include "sdk/srdk/remote_config.h"
#include "tests/srdk/srdk_support.h"

using namespace srdktest;
using zu::vscp::MctpClientConfig;

namespace {

TEST(ClientConfig, IsBuiltAsTabled) {
    const std::string user(200, 'u');
    MctpClientConfig c = zu::srdk::BuildClientConfig("127.0.0.9", 8000, user.c_str(), "pw");

    MctpClientConfig want;
    std::memset(&want, 0, sizeof want);
    want.mode = 0;
    want.addressNbo = 0;
    const unsigned char addr[4] = {127, 0, 0, 9};  // network byte order
    std::memcpy(&want.addressNbo, addr, 4);
    want.port = 8000;
    want.socket = -1;
    std::memset(want.user, 'u', 127);
    std::memcpy(want.password, "pw", 2);
    want.timeout.seconds = 5;
    want.timeout.microseconds = 0;
    EXPECT_EQ(0, std::memcmp(&want, &c, sizeof c));  // every other byte zero
    EXPECT_EQ(127u, std::strlen(c.user));
}

TEST(ClientConfig, TextThatIsNoDottedAddressGivesTheInvalidAddress) {
    for (const char* text : {"recorder.local", "", "1.2.3.4.5", "255.255.255.255"})
        EXPECT_EQ(0xFFFFFFFFu, zu::srdk::BuildClientConfig(text, 1, "", "").addressNbo) << text;
    EXPECT_EQ(0xFFFFFFFFu, zu::srdk::BuildClientConfig(nullptr, 1, nullptr, nullptr).addressNbo);
}

TEST(ClientConfig, PasswordIsCutTo127Characters) {
    const std::string password(128, 'p');
    MctpClientConfig c = zu::srdk::BuildClientConfig("127.0.0.1", 1, "", password.c_str());
    EXPECT_EQ(std::string(127, 'p'), std::string(c.password));
    EXPECT_EQ('\0', c.password[127]);
}

TEST(SrdkOpen, SendsNothingAndCallsGoToTheGivenPort) {
    Recorder rec(8080);
    ASSERT_NE(nullptr, rec.handle);
    EXPECT_EQ(0, rec.server.Accepted());
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(rec.handle));
    EXPECT_EQ(1, rec.server.Accepted());
    EXPECT_EQ("ZU_SRDK_DEV_SaveFlash", rec.Last().target);
}

TEST(SrdkOpen, UnreachableAddressStillGivesAHandle) {
    const auto [address, port] = UnreachableRecorder();
    DeviceHandle h = ZU_SRDK_Open_Device(address.c_str(), port, "admin", "", 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(-1, ZU_SRDK_SYS_USERMNG_Enable(h));
    EXPECT_EQ(0, ZU_SRDK_Close_Device(h));
}

TEST(SrdkOpen, CloseOfNullHandle) { EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_Close_Device(nullptr)); }

// The preparation ZU_DVR_NET_Open_Device makes: remote calls to port 8000,
// whatever port the media protocol uses.
TEST(PrepareRemoteConfig, Port8000ServesTheCalls) {
    sim::ConfigStore store;
    sim::MctpServer server;
    ASSERT_TRUE(server.Start(8000));
    store.Attach(server);
    auto* device = new zu::CDevice26();
    EXPECT_EQ(0, zu::srdk::PrepareRemoteConfig(*device, server.Address().c_str(), zu::srdk::kMctpPort, "admin",
                                                "secret"));
    DeviceHandle h = static_cast<zu::DeviceBase*>(device);
    Bytes record(40, 3);
    EXPECT_EQ(0, ZU_SRDK_GUI_SetAttr(h, record.data()));
    EXPECT_EQ(1u, server.RequestCount());
    EXPECT_EQ(record, store.Stored("ZU_SRDK_GUI_SetAttr")->at(0));
    zu::srdk::ReleaseRemoteConfig(*device);
    delete device;
    server.Stop();
}

// A recorder opened for media: its remote calls go to port 8000 of its own
// address, whatever its media port.
class DvrNetOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(8000));
        recorder.AddUser("admin", "secret", 9);
        ASSERT_TRUE(recorder.Start(server.Address(), 0));
        int32_t type = 0, subType = 0;
        handle = ZU_DVR_NET_Open_Device(server.Address().c_str(), recorder.Port(), "admin", "secret", &type,
                                        &subType, &result, 0);
        ASSERT_NE(nullptr, handle);
    }
    void TearDown() override {
        recorder.Stop();
        server.Stop();
    }
    sim::MctpServer server;
    sim::RecorderSim recorder;
    DeviceHandle handle = nullptr;
    int32_t result = 0;
};

TEST_F(DvrNetOpen, RemoteCallsGoToPort8000OfTheOpenedRecorder) {
    EXPECT_EQ(9, result);
    EXPECT_EQ(0, server.Accepted());  // the open itself makes no remote call
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(handle));
    ASSERT_EQ(1u, server.RequestCount());
    EXPECT_EQ("ZU_SRDK_DEV_SaveFlash", server.Requests()[0].target);
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(handle));
}

// Either close function closes either kind of handle, the whole device with
// it (the leak checker sees a connection object left behind).
TEST_F(DvrNetOpen, HandleIsClosedWholeByTheRemoteConfigurationClose) {
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(handle));
    EXPECT_EQ(0, ZU_SRDK_Close_Device(handle));
}

TEST(PrepareRemoteConfig, SecondPreparationKeepsTheFirst) {
    Recorder first, second;
    ASSERT_NE(nullptr, first.handle);
    auto& device = *static_cast<zu::DeviceBase*>(first.handle);
    EXPECT_EQ(0, zu::srdk::PrepareRemoteConfig(device, second.server.Address().c_str(), second.server.Port(), "",
                                                ""));
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(first.handle));
    EXPECT_EQ(1u, first.server.RequestCount());
    EXPECT_EQ(0u, second.server.RequestCount());
}

TEST(PrepareRemoteConfig, ReleasedClientRefusesCalls) {
    Recorder rec;
    auto& device = *static_cast<zu::DeviceBase*>(rec.handle);
    zu::srdk::ReleaseRemoteConfig(device);
    EXPECT_NE(0, ZU_SRDK_DEV_SaveFlash(rec.handle));
    EXPECT_EQ(0u, rec.server.RequestCount());
    // Prepared again, it serves calls anew.
    zu::srdk::PrepareRemoteConfig(device, rec.server.Address().c_str(), rec.server.Port(), "admin", "secret");
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(rec.handle));
}

}  // namespace
