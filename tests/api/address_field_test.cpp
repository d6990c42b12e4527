// Host texts and the 23-character address field: a text that fits reaches
// one recorder with both protocols; a longer one is refused before anything
// is sent, by both open functions.
#include <gtest/gtest.h>

#include <string>

#include "ZuDvrNet.h"
#include "sim/configuration/config_store.h"
#include "sim/server/loopback.h"
#include "sim/server/mctp_server.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

constexpr std::size_t kField = 23;
constexpr const char kLastPart[] = "5";  // below 8: the same value read as octal

// One recorder serving both protocols on an address whose last part is 5, so
// that the part can be padded with zeros to any length (inet_addr reads a
// leading zero as octal).
class AddressField : public ::testing::Test {
protected:
    void SetUp() override {
        for (int attempt = 0; attempt < 50 && prefix.empty(); ++attempt) {
            std::string picked = sim::PickLoopbackAddress(0);
            std::string candidate = picked.substr(0, picked.rfind('.') + 1);
            if (mctp.Start(candidate + kLastPart, 8000)) prefix = candidate;
        }
        ASSERT_FALSE(prefix.empty());
        store.Attach(mctp);
        media.AddUser(kUser, kPassword, 9);
        ASSERT_TRUE(media.Start(prefix + kLastPart, 0));
    }
    void TearDown() override {
        media.Stop();
        mctp.Stop();
    }
    // The recorder's address written in exactly n characters.
    std::string Padded(std::size_t n) const {
        return prefix + std::string(n - prefix.size() - 1, '0') + kLastPart;
    }
    DeviceHandle Open(const std::string& host, int32_t* result) {
        int32_t type = 0, subType = 0;
        return ZU_DVR_NET_Open_Device(host.c_str(), media.Port(), kUser, kPassword, &type, &subType, result, 0);
    }

    std::string prefix;
    sim::ConfigStore store;
    sim::MctpServer mctp;
    sim::RecorderSim media;
};

TEST_F(AddressField, TextThatFillsTheFieldReachesOneRecorderWithBothProtocols) {
    const std::string host = Padded(kField);
    ASSERT_EQ(kField, host.size());
    int32_t result = 0;
    DeviceHandle d = Open(host, &result);
    ASSERT_NE(nullptr, d) << std::hex << result;
    EXPECT_EQ(9, result);
    EXPECT_EQ(0, ZU_DVR_NET_StartRealAV(d, 0, 0, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(0, ZU_DVR_NET_StopRealAV(d, 0));
    EXPECT_EQ(3, media.Accepted());
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(d));
    EXPECT_EQ(1u, mctp.RequestCount());
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(d));

    DeviceHandle r = ZU_SRDK_Open_Device(host.c_str(), 8000, kUser, kPassword, 0);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, ZU_SRDK_DEV_SaveFlash(r));
    EXPECT_EQ(2u, mctp.RequestCount());
    EXPECT_EQ(0, ZU_SRDK_Close_Device(r));
}

TEST_F(AddressField, LongerTextIsRefusedBeforeAnyTraffic) {
    for (const std::string& host : {Padded(kField + 1), Padded(40), std::string("127.0.0.0000000000000001")}) {
        SCOPED_TRACE(host);
        int32_t result = 0;
        EXPECT_EQ(nullptr, Open(host, &result));
        EXPECT_EQ(ERR_INVALID_ARG, result);
        EXPECT_EQ(nullptr, ZU_SRDK_Open_Device(host.c_str(), 8000, kUser, kPassword, 0));
    }
    EXPECT_EQ(0, media.Accepted());
    EXPECT_EQ(0, mctp.Accepted());
}

// A host name is resolved before it meets the field: its length is the
// resolver's business (this one does not resolve).
TEST_F(AddressField, LongHostNameIsResolvedNotRefused) {
    int32_t result = 0;
    EXPECT_EQ(nullptr, Open("a-recorder-name-longer-than-the-field.invalid", &result));
    EXPECT_EQ(ERR_RESOLVE, result);
}

}  // namespace
