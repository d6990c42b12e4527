// LAN listeners built by the tests on ports of their own, against the
// simulator's responder and alarm sender, inside the private namespace.
#include "lan/lan_fixture.h"

namespace {

using namespace lantest;

// Ties each probe and each delivery to one StartListening call by waiting for both before the next
// call is made. Without those waits the first answer could arrive after the second call and go to
// the other window.
TEST_F(LanListenerTest, TwoCallsShareSocketAndThreadAndSendOneProbeEach) {
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    ASSERT_TRUE(responder_.WaitForProbes(1, 10000));
    ASSERT_TRUE(window_.WaitFor(1));
    plat::SocketHandle socket = l.Socket();
    // The thread id can still be zero just after StartListening returns, so it is polled before it
    // is kept for the comparison.
    ASSERT_TRUE(test::WaitUntil([&] { return l.ThreadId() != 0; }));
    std::uint32_t thread = l.ThreadId();

    ASSERT_EQ(ZU_OK, l.StartListening(other_.Handle(), kOtherMessage));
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
    // The second window now holds the answer to the second probe and the datagram sent straight to
    // the port, hence two. The first window must still hold just its one answer.
    ASSERT_TRUE(other_.WaitFor(2));
    EXPECT_EQ(1u, window_.Seen().size());
    EXPECT_EQ(kMessage, window_.Seen()[0].message);
    for (const LanMessage& m : other_.Seen()) EXPECT_EQ(kOtherMessage, m.message);
}

// The answer has bytes of its own where the sender's text goes. Expected copies the datagram first
// and then writes the address over it, so a match shows that the listener's text replaced those
// bytes.
TEST_F(LanListenerTest, AnAnswerCarriesTheResponderAddressOverItsOwnText) {
    Datagram answer = sim::MarkedDatagram(200, 3);
    responder_.SetAnswer(answer);
    ASSERT_EQ(ZU_OK, Search().StartListening(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));
    LanMessage m = window_.Seen()[0];
    EXPECT_EQ(Expected(answer, answerFrom_), m.buffer);
    ExpectSender(m, answerFrom_);
}

// One datagram size and whether it reaches the window. Sizes above 1,024 count as delivered
// although their tail is cut off.
struct LengthCase {
    const char* name;
    std::size_t sent;
    bool delivered;
};
// GoogleTest finds this overload by argument type and prints the case's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class DatagramLength : public LanListenerTest, public ::testing::WithParamInterface<LengthCase> {};

// A datagram that is dropped is told apart by the marked one sent after it:
// one socket, one thread, datagrams on loopback in order.
TEST_P(DatagramLength, IsDeliveredFromEightyBytesAndCutToTheBuffer) {
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));  // the responder's answer
    Datagram d = sim::MarkedDatagram(GetParam().sent, 5);
    // At 90 bytes this one is long enough to be delivered in every case. Its different mark keeps
    // it distinct from the datagram under test.
    Datagram after = sim::MarkedDatagram(90, 77);
    ASSERT_TRUE(SendStraight(d));
    ASSERT_TRUE(SendStraight(after));
    // Delivered means three messages: the responder's answer, the tested datagram and the one
    // after it. Dropped means two, the answer and the one after it.
    std::size_t n = GetParam().delivered ? 3 : 2;
    ASSERT_TRUE(window_.WaitFor(n));
    std::vector<LanMessage> seen = window_.Seen();
    // The later datagram is handled last, so once it has arrived the count is final and an
    // unwanted delivery of the tested one would show here.
    ASSERT_EQ(n, seen.size());
    if (GetParam().delivered) {
        EXPECT_EQ(Expected(d, straightFrom_), seen[1].buffer);
    }
    EXPECT_EQ(Expected(after, straightFrom_), seen.back().buffer);
    ExpectSender(seen.back(), straightFrom_);
}

// The sizes sit on both sides of the two limits: 79 and 80 around the shortest accepted datagram,
// 1024 and 1025 around the buffer. 1500 is well past the buffer.
INSTANTIATE_TEST_SUITE_P(Lengths, DatagramLength,
                         ::testing::Values(LengthCase{"Bytes79", 79, false}, LengthCase{"Bytes80", 80, true},
                                           LengthCase{"Bytes1024", 1024, true},
                                           LengthCase{"Bytes1025", 1025, true},
                                           LengthCase{"Bytes1500", 1500, true}),
                         [](const ::testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });

// Each variant is at least 120 bytes long, so it cannot be dropped for its length. The alarm
// listener is used because it sends no probe, which leaves the window without a responder's answer
// to count.
TEST_F(LanListenerTest, DatagramsWithoutTheValueAtBytesFourToSevenAreDropped) {
    zu::LanListener& l = Alarm();
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    Datagram bigEndian = sim::MarkedDatagram(120);
    std::reverse(bigEndian.begin() + 4, bigEndian.begin() + 8);
    Datagram shifted = sim::MarkedDatagram(120);
    // The extra leading byte moves the value from bytes 4 to 7 to bytes 5 to 8, so a listener that
    // searched for it instead of reading a fixed place would fail here.
    shifted.insert(shifted.begin(), 0);
    Datagram oneByteOff = sim::MarkedDatagram(120);
    oneByteOff[7] ^= 0x01;
    for (const Datagram& d : {bigEndian, shifted, oneByteOff}) ASSERT_TRUE(SendStraight(d));
    // An intact datagram goes last. When it arrives, the three before it have been handled, and a
    // count of one proves that they were dropped.
    Datagram marked = sim::MarkedDatagram(120, 1);
    ASSERT_TRUE(SendStraight(marked));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_EQ(1u, window_.Seen().size());
    EXPECT_EQ(Expected(marked, straightFrom_), window_.Seen()[0].buffer);
}

// The listener handles a datagram that waits before a probe request, so a
// probe that reaches the responder marks the datagrams sent before it as
// handled.
TEST_F(LanListenerTest, WithoutAWindowDatagramsAreReceivedAndDropped) {
    // The responder still records probes while silent. Were it to answer, a reply to the second
    // probe could arrive after the window is registered and upset the count.
    responder_.SetSilent(true);
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.StartListening(nullptr, kMessage));
    ASSERT_TRUE(responder_.WaitForProbes(1, 10000));
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(100, 1)));
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(100, 2)));
    ASSERT_EQ(ZU_OK, l.StartListening(nullptr, kMessage));
    ASSERT_TRUE(responder_.WaitForProbes(2, 10000));

    Datagram answer = sim::MarkedDatagram(100, 3), later = sim::MarkedDatagram(100, 4);
    // The answer is set before the silence ends, so the next probe can draw no other reply.
    responder_.SetAnswer(answer);
    responder_.SetSilent(false);
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));
    ASSERT_TRUE(SendStraight(later));
    ASSERT_TRUE(window_.WaitFor(2));
    std::vector<LanMessage> seen = window_.Seen();
    ASSERT_EQ(2u, seen.size()) << "nothing received without a window is kept";
    EXPECT_EQ(Expected(answer, answerFrom_), seen[0].buffer);
    EXPECT_EQ(Expected(later, straightFrom_), seen[1].buffer);
}

TEST_F(LanListenerTest, AlarmsArriveStraightToTheHostAndThroughTheGroup) {
    zu::LanListener& l = Alarm();
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    Datagram straight = sim::MarkedDatagram(96, 11), grouped = sim::MarkedDatagram(96, 22);
    ASSERT_TRUE(SendStraight(straight));
    ASSERT_TRUE(window_.WaitFor(1));
    // The same listener port is used for the group, so one socket has to receive both kinds. The
    // wait before this send fixes the order of the two messages.
    ASSERT_TRUE(sender_.ToGroup(grouped, l.LocalPort()));
    ASSERT_TRUE(window_.WaitFor(2));
    std::vector<LanMessage> seen = window_.Seen();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(Expected(straight, straightFrom_), seen[0].buffer);
    EXPECT_EQ(Expected(grouped, groupFrom_), seen[1].buffer);
    ExpectSender(seen[1], groupFrom_);
    // The fixture gives the alarm listener the responder's port as its probe port, so a probe sent
    // by mistake would be recorded there.
    EXPECT_TRUE(responder_.Probes().empty()) << "the alarm listener never probes";
}

TEST_F(LanListenerTest, AlarmCallsWithAnotherWindowKeepSocketAndThread) {
    zu::LanListener& l = Alarm();
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    ASSERT_TRUE(test::WaitUntil([&] { return l.ThreadId() != 0; }));
    plat::SocketHandle socket = l.Socket();
    std::uint32_t thread = l.ThreadId();
    ASSERT_EQ(ZU_OK, l.StartListening(other_.Handle(), kOtherMessage));
    EXPECT_EQ(socket, l.Socket());
    EXPECT_EQ(thread, l.ThreadId());
    // The alarm listener gets nothing until this datagram, so the first window must stay empty:
    // the call with the other window has already replaced it.
    ASSERT_TRUE(SendStraight(sim::MarkedDatagram(80)));
    ASSERT_TRUE(other_.WaitFor(1));
    EXPECT_EQ(kOtherMessage, other_.Seen()[0].message);
    EXPECT_TRUE(window_.Seen().empty());
}

// The parameter picks the listener: true for search, false for alarm.
class PortTaken : public LanListenerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PortTaken, FailsWithTheBindCodeAndHoldsNoSocket) {
    plat::SocketHandle holder = plat::UdpSocket();
    // Binding to port 0 lets the system choose a free port, and LocalAddr then tells which one, so
    // the test needs no fixed number.
    ASSERT_EQ(0, plat::BindAny(holder, 0));
    plat::SockAddrV4 at{};
    ASSERT_TRUE(plat::LocalAddr(holder, &at));
    zu::LanListener& l = GetParam() ? Search(PortOf(at)) : Alarm(PortOf(at));
    EXPECT_EQ(static_cast<ZuResult>(0x10000018), l.StartListening(window_.Handle(), kMessage));
    // A failed start must leave neither socket nor thread behind, because the same object is
    // started again below.
    EXPECT_EQ(plat::kInvalidSocket, l.Socket());
    EXPECT_EQ(0u, l.ThreadId());
    // Once the port is free, the next call starts the listener on it.
    plat::CloseSocket(holder);
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    EXPECT_EQ(PortOf(at), l.LocalPort());
}

INSTANTIATE_TEST_SUITE_P(Listeners, PortTaken, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Search" : "Alarm"; });

TEST_F(LanListenerTest, StopEndsTheThreadAndFreesThePort) {
    zu::LanListener& l = Search();
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    ASSERT_TRUE(window_.WaitFor(1));
    // The port is read before Stop, since afterwards the listener has no socket to ask.
    std::uint16_t port = l.LocalPort();
    l.Stop();
    EXPECT_EQ(plat::kInvalidSocket, l.Socket());
    EXPECT_EQ(0u, l.ThreadId());
    plat::SocketHandle s = plat::UdpSocket();
    EXPECT_EQ(0, plat::BindAny(s, port)) << "the listener's socket is closed";
    plat::CloseSocket(s);
    // And it can be started again.
    ASSERT_EQ(ZU_OK, l.StartListening(window_.Handle(), kMessage));
    // The window also keeps the message from the first run, so the restarted listener's answer
    // makes the count two.
    EXPECT_TRUE(window_.WaitFor(2));
}

}  // namespace
