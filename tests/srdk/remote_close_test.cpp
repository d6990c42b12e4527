// A close of a device while another thread is in one of its remote calls:
// the close wakes that call, and no call starts once the close has begun.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ZuDvrNet.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "sdk/media/device/cdevice26.h"
#include "sdk/srdk/remote_config.h"
#include "sim/server/mctp_server.h"

namespace {

constexpr std::size_t kGuiRecord = 40;  // the GUI attribute record

// True once the device's close has begun, within 10 s.
bool CloseBegun(DeviceHandle h) {
    const zu::RemoteSide& remote = static_cast<zu::DeviceBase*>(h)->Remote();
    const std::uint32_t start = plat::TickMs();
    while (!remote.Closing() && plat::TickMs() - start < 10000) plat::SleepMs(1);
    return remote.Closing();
}

// A recorder whose answer to the first request waits until the test lets it go.
class HeldReply : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(8000));
        server.SetHandler([this](const sim::MctpRequest&) {
            ++requests;
            arrived.Set();
            release.Wait(10000);
            return sim::MctpReply::Ok(0, {sim::Bytes(kGuiRecord, 0x6B)});
        });
    }
    void TearDown() override {
        release.Set();
        server.Stop();
    }
    sim::MctpServer server;
    plat::Event arrived{true, false};
    plat::Event release{true, false};
    std::atomic<int> requests{0};  // counted as they arrive, before their reply
};

// The close wakes the call in flight, which fails, instead of waiting for
// a reply that may never come; the close returns at once.
TEST_F(HeldReply, CloseWakesTheCallInFlightWhichFails) {
    DeviceHandle h = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "admin", "pw", 0);
    ASSERT_NE(nullptr, h);
    unsigned char record[kGuiRecord] = {};
    std::atomic<ZuResult> callResult{0x7FFFFFFF};
    std::thread caller([&] { callResult.store(ZU_SRDK_GUI_GetAttr(h, record)); });
    ASSERT_TRUE(arrived.Wait(10000));
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(0, ZU_SRDK_Close_Device(h));
    EXPECT_LT(plat::TickMs() - start, 3000u);
    caller.join();
    EXPECT_NE(0, callResult.load());
    for (unsigned char b : record) ASSERT_EQ(0, b);  // nothing of a reply was written
    EXPECT_EQ(1, requests.load());
}

TEST_F(HeldReply, NoCallStartsOnceTheCloseHasBegun) {
    auto* device = new zu::CDevice26();
    zu::srdk::PrepareRemoteConfig(*device, server.Address().c_str(), server.Port(), "admin", "pw");
    DeviceHandle h = static_cast<zu::DeviceBase*>(device);
    unsigned char record[kGuiRecord] = {};
    std::atomic<bool> released{false};
    std::thread caller([&] { EXPECT_EQ(0, ZU_SRDK_GUI_GetAttr(h, record)); });
    ASSERT_TRUE(arrived.Wait(10000));
    std::thread closer([&] {
        zu::srdk::ReleaseRemoteConfig(*device);
        released.store(true);
    });
    ASSERT_TRUE(CloseBegun(h));
    // Refused at once, without traffic, while the first call still holds.
    const std::uint32_t start = plat::TickMs();
    unsigned char other[kGuiRecord] = {};
    EXPECT_EQ(ERR_MCTP_NOT_READY, ZU_SRDK_GUI_SetAttr(h, other));
    EXPECT_LT(plat::TickMs() - start, 1000u);
    EXPECT_EQ(1, requests.load());
    EXPECT_FALSE(released.load());
    release.Set();
    caller.join();
    closer.join();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(1, requests.load());
    delete device;
}

}  // namespace
