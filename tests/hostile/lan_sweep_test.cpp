// The LAN listeners fed hostile datagrams: cut short, oversized, garbage,
// the mark out of place; as the discovery's answers to its probes and as
// alarms sent to the host.  The window gets exactly the datagrams the format
// takes, each as it came (cut to the buffer, the sender's address over its
// text), and after every hostile one the listener still delivers a valid
// datagram.
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lan/lan_fixture.h"
#include "sdk/lan/lan_wire.h"

namespace {

using namespace lantest;

constexpr std::size_t kLargestUdp = 65507;

struct Hostile {
    std::string what;
    Datagram datagram;
};

bool Taken(const Datagram& d) {
    if (d.size() < zu::lan::kMinLength) return false;
    std::uint32_t mark = 0;
    for (int i = 0; i < 4; ++i) mark |= static_cast<std::uint32_t>(d[zu::lan::kMarkOffset + i]) << (8 * i);
    return mark == zu::lan::kMark;
}

std::vector<Hostile> Datagrams() {
    std::vector<Hostile> out;
    const Datagram whole = sim::MarkedDatagram(zu::lan::kMinLength, 41);
    // Cut short: every length below the shortest the format takes.
    for (std::size_t n = 0; n < whole.size(); ++n)
        out.push_back({"cut to " + std::to_string(n), Datagram(whole.begin(), whole.begin() + n)});
    out.push_back({"shortest", whole});
    // Longer than the buffer, up to the largest a datagram can be.
    for (std::size_t n : {zu::lan::kBufferSize, zu::lan::kBufferSize + 1, std::size_t{4096}, kLargestUdp})
        out.push_back({"length " + std::to_string(n), sim::MarkedDatagram(n, 42)});
    // Garbage, with and without the mark; no NUL where the sender's text goes.
    std::mt19937 random(20261224);
    for (std::size_t n : {std::size_t{80}, std::size_t{300}, zu::lan::kBufferSize, std::size_t{1500}}) {
        Datagram g(n);
        for (auto& b : g) b = static_cast<std::uint8_t>(random() | 1);
        g[zu::lan::kMarkOffset] = 0x25;  // never the mark's first byte
        out.push_back({"garbage of " + std::to_string(n), g});
        Datagram marked = g;
        for (int i = 0; i < 4; ++i)
            marked[zu::lan::kMarkOffset + i] = static_cast<std::uint8_t>(zu::lan::kMark >> (8 * i));
        out.push_back({"marked garbage of " + std::to_string(n), marked});
    }
    // The mark a byte off, and its bytes reversed.
    Datagram early = sim::MarkedDatagram(120);
    early.erase(early.begin());
    out.push_back({"mark a byte early", early});
    Datagram reversed = sim::MarkedDatagram(120);
    std::reverse(reversed.begin() + 4, reversed.begin() + 8);
    out.push_back({"mark reversed", reversed});
    return out;
}

enum class Listener { Discovery, Alarm };
void PrintTo(Listener l, std::ostream* os) { *os << (l == Listener::Discovery ? "discovery" : "alarm"); }

class LanSweep : public LanListenerTest, public ::testing::WithParamInterface<Listener> {};

TEST_P(LanSweep, NothingMalformedIsDeliveredAndTheListenerGoesOn) {
    const bool discovery = GetParam() == Listener::Discovery;
    zu::LanListener& l = discovery ? Search() : Alarm();
    if (discovery) responder_.SetSilent(true);
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    std::size_t probes = discovery ? 1 : 0;
    if (discovery) {
        ASSERT_TRUE(responder_.WaitForProbes(probes, 10000));
        responder_.SetSilent(false);
    }
    const std::string& from = discovery ? answerFrom_ : straightFrom_;
    // The discovery's answers come to the probes it sends: the responder
    // answers each from one socket, so a hostile answer comes before the
    // valid one asked for after it.
    auto send = [&](const Datagram& d) {
        if (!discovery) return SendStraight(d);
        responder_.SetAnswer(d);
        if (l.StartListening(window_.Handle(), kMessage) != ZU_OK) return false;
        return responder_.WaitForProbes(++probes, 10000);
    };
    std::vector<Datagram> expected;
    std::uint8_t seed = 0;
    for (const Hostile& h : Datagrams()) {
        SCOPED_TRACE(h.what);
        ASSERT_TRUE(send(h.datagram));
        if (Taken(h.datagram)) expected.push_back(h.datagram);
        const Datagram valid = sim::MarkedDatagram(100, ++seed);
        ASSERT_TRUE(send(valid));
        expected.push_back(valid);
        ASSERT_TRUE(window_.WaitFor(expected.size())) << "the listener stopped delivering";
        const std::vector<LanMessage> seen = window_.Seen();
        ASSERT_EQ(expected.size(), seen.size()) << "a datagram the format refuses was delivered";
        for (std::size_t i = seen.size() - (Taken(h.datagram) ? 2 : 1); i < seen.size(); ++i) {
            EXPECT_EQ(kMessage, seen[i].message);
            EXPECT_EQ(Expected(expected[i], from), seen[i].buffer);
            ExpectSender(seen[i], from);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Listeners, LanSweep, ::testing::Values(Listener::Discovery, Listener::Alarm),
                         [](const ::testing::TestParamInfo<Listener>& i) {
                             return i.param == Listener::Discovery ? "Discovery" : "Alarm";
                         });

}  // namespace
