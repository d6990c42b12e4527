// The binary protocol's sends against a recorder that takes the connection
// and stops reading: each ends after one wait for room, however much is
// left to send.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/clock.h"
#include "sdk/device/dev_socket.h"
#include "sdk/media/exchange/tcp_io.h"
#include "support/stalled_peer.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Sender {
    const char* name;
    bool (*send)(const test::SilentPeer& peer, const Bytes& data);
};
void PrintTo(const Sender& s, std::ostream* os) { *os << s.name; }

bool ThroughDevSocket(const test::SilentPeer& peer, const Bytes& data) {
    zu::DevSocket s;
    s.SetAddress(peer.Address(), peer.Port());
    return s.Connect() && s.SendAll(data.data(), static_cast<std::int32_t>(data.size()));
}

bool ThroughTcpSend(const test::SilentPeer& peer, const Bytes& data) {
    plat::SocketHandle s = zu::Tcp_Connect(peer.Address(), peer.Port());
    bool sent = zu::Tcp_Send(s, data.data(), static_cast<std::int32_t>(data.size()));
    zu::Tcp_Close(s);
    return sent;
}

struct SendBounds : ::testing::TestWithParam<Sender> {};

TEST_P(SendBounds, ARecorderThatStopsReadingEndsTheSendAfterOneWait) {
    test::SilentPeer peer;
    const Bytes lots(64u << 20, 0x42);
    const std::uint32_t start = plat::TickMs();
    EXPECT_FALSE(GetParam().send(peer, lots));
    const std::uint32_t ms = plat::TickMs() - start;
    EXPECT_GE(ms, 9900u);  // the 10 s wait for room
    EXPECT_LT(ms, 14000u);
}

INSTANTIATE_TEST_SUITE_P(Senders, SendBounds,
                         ::testing::Values(Sender{"dev_socket", ThroughDevSocket}, Sender{"tcp_send", ThroughTcpSend}),
                         [](const ::testing::TestParamInfo<Sender>& i) { return std::string(i.param.name); });

}  // namespace
