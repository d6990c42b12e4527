// The client's set-up and its visible diagnostics, the socket channel, and
// the time limits of a call: a silent recorder and an unreachable one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZuDvrNet.h"
#include "dvr/modules/osadpt/zu_csocket.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"
#include "platform/clock.h"
#include "sim/server/loopback.h"
#include "sim/server/mctp_server.h"
#include "vscp/vscp_support.h"

using namespace zu::vscp;
using test::ConfigFor;

namespace {

// A complete call with valid arguments. The return code starts at 77, so a test can tell a reply
// that was never filled in from one that was.
struct SimpleCall {
    RemoteRequest request{};
    RemoteReply reply{};
    std::uint32_t word = 0;
    SimpleCall() {
        std::strcpy(request.funcName, "ZU_SRDK_DEV_SaveFlash");
        request.funcVersion = 16;
        reply.returnCode = 77;
    }
    std::int32_t Run(MctpClient& c) { return c.Call(&request, &word, &reply); }
};

// A loopback port where nothing listens.
std::uint16_t ClosedPort(std::uint32_t* addr) {
    std::string a = sim::PickLoopbackAddress(0);
    plat::ParseIPv4(a.c_str(), addr);
    plat::SocketHandle s = plat::TcpSocket();
    // Port 0 lets the system choose a free port, which LocalAddr then reads back.
    plat::BindAddr(s, plat::MakeAddr(*addr, 0));
    plat::SockAddrV4 bound{};
    plat::LocalAddr(s, &bound);
    // Once the socket is closed the port has no listener, so a connect to it is refused.
    plat::CloseSocket(s);
    // Swaps network order to host order on a little-endian machine: port 8000 is 0x1F40, is read
    // as 0x401F, and comes out as 0x1F40 again.
    return static_cast<std::uint16_t>(((bound.portNbo & 0xFF) << 8) | (bound.portNbo >> 8));
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(ClientInit, ChecksTheConfigurationAndRefusesASecondInit) {
    MctpClient client;
    MctpClientConfig c = ConfigFor(0x0100007F, 8000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, client.Init(nullptr));
    std::string out = testing::internal::GetCapturedStdout();
    // A null configuration leaves three trace lines, two from the internal source and one from the
    // client, each ending in the same code.
    EXPECT_EQ(2u, Count(out, "<dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.cpp>("));
    EXPECT_EQ(1u, Count(out, "<dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.cpp>("));
    EXPECT_EQ(3u, Count(out, ")[0x80000005]\n"));

    // Each row pairs a value that Init accepts with the next higher one, which it refuses: mode 2
    // passes and mode 3 does not.
    struct Field {
        std::int32_t MctpClientConfig::*field;
        std::int32_t accepted, refused;
    } fields[] = {{&MctpClientConfig::mode, 2, 3},
                  {&MctpClientConfig::option1, 1, 2},
                  {&MctpClientConfig::keepConnection, 3, 4},
                  {&MctpClientConfig::option2, 1, 2}};
    for (const Field& f : fields) {
        // Both copies start from the valid configuration, so only the field under test can decide
        // the result.
        MctpClientConfig bad = c;
        bad.*f.field = f.refused;
        EXPECT_EQ(ERR_MCTP_INVALID_ARG, client.Init(&bad));
        MctpClientConfig good = c;
        good.*f.field = f.accepted;
        EXPECT_EQ(0, client.Init(&good));
        // Without this the next accepted Init would be refused as a second one.
        EXPECT_EQ(0, client.Deinit());
    }
    testing::internal::CaptureStdout();
    // The client is already down here: another Deinit still succeeds and prints one trace line
    // with code 0x0.
    EXPECT_EQ(0, client.Deinit());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, out.find("<dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.cpp>("));
    EXPECT_EQ(1u, Count(out, ")[0x0]\n"));
}

TEST(ClientInit, SecondInitKeepsTheFirstConfiguration) {
    sim::MctpServer server;
    ASSERT_TRUE(server.Start());
    MctpClient client;
    MctpClientConfig first = ConfigFor(server.AddressNbo(), server.Port());
    first.keepConnection = 3;
    ASSERT_EQ(0, client.Init(&first));
    // Points away from the server, so if the second Init replaced the first configuration, the
    // calls below would not reach it.
    MctpClientConfig other = ConfigFor(0x0100007F, 1);
    EXPECT_EQ(ERR_MCTP_ALREADY_INIT, client.Init(&other));
    SimpleCall a, b;
    EXPECT_EQ(0, a.Run(client));
    EXPECT_EQ(0, b.Run(client));
    EXPECT_EQ(2, server.Accepted());  // one connection per call, whatever keepConnection said
    client.Deinit();
}

TEST(ClientCall, NullArgumentsAndUninitialisedClient) {
    MctpClient client;
    SimpleCall call;
    // Each of the three pointers is null once while the other two are valid, and each refusal
    // prints one trace line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, client.Call(nullptr, &call.word, &call.reply));
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, client.Call(&call.request, nullptr, &call.reply));
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, client.Call(&call.request, &call.word, nullptr));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(3u, Count(out, "<dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.cpp>("));
    // No configuration: nowhere to connect.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, call.Run(client));
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("Connect error :"));
    // The call failed before any reply came, so the mark set by SimpleCall is still there.
    EXPECT_EQ(77, call.reply.returnCode);
}

TEST(ClientCall, RefusedConnectPrintsTheError) {
    std::uint32_t addr = 0;
    std::uint16_t port = ClosedPort(&addr);
    MctpClient client;
    MctpClientConfig c = ConfigFor(addr, port);
    ASSERT_EQ(0, client.Init(&c));
    SimpleCall call;
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, call.Run(client));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, out.find("Connect error :"));
    EXPECT_NE("Connect error :0!\n", out);  // the platform's error number of the refusal
    // The error number differs between platforms, so only the text before and after it is
    // compared.
    EXPECT_EQ("!\n", out.substr(out.size() - 2));
    client.Deinit();
}

TEST(ClientCall, SilentRecorderFailsAfterTheWaitLimit) {
    sim::MctpServer server;
    ASSERT_TRUE(server.Start());
    // The server takes the connection but gives no answer, so the wait for the reply has to run
    // out.
    server.Enqueue(sim::MctpReply::Silent());
    MctpClient client;
    MctpClientConfig c = ConfigFor(server.AddressNbo(), server.Port());
    ASSERT_EQ(0, client.Init(&c));
    SimpleCall call;
    std::uint32_t start = plat::TickMs();
    EXPECT_EQ(ERR_VSCP_RECV_TIMEOUT, call.Run(client));
    // Unsigned subtraction stays right even if the tick counter wraps between the two readings.
    std::uint32_t elapsed = plat::TickMs() - start;
    // The limit is about five seconds: the lower bound leaves 100 ms for timer coarseness, the
    // upper one leaves room for a busy machine.
    EXPECT_GE(elapsed, 4900u);
    EXPECT_LT(elapsed, 8000u);
    client.Deinit();
}

TEST(ClientCall, UnreachableRecorderIsGivenUpAtTheConnectTimeOut) {
    // A listener with a full backlog that never accepts: further SYNs go
    // unanswered, as for a recorder that is not there.
    std::uint32_t addr = 0;
    plat::ParseIPv4(sim::PickLoopbackAddress(0).c_str(), &addr);
    plat::SocketHandle listener = plat::TcpSocket();
    ASSERT_EQ(0, plat::BindAddr(listener, plat::MakeAddr(addr, 0)));
    ASSERT_EQ(0, plat::Listen(listener, 0));
    plat::SockAddrV4 at{};
    plat::LocalAddr(listener, &at);
    std::vector<plat::SocketHandle> fillers;
    // Several connects, since the number of connections a system queues for backlog 0 varies. They
    // are non-blocking because those that find the queue full would otherwise hang the test.
    for (int i = 0; i < 4; ++i) {
        plat::SocketHandle s = plat::TcpSocket();
        plat::SetNonBlocking(s, true);
        plat::StartConnect(s, at);
        fillers.push_back(s);
    }
    // Gives the fillers time to occupy the queue before the client tries.
    plat::SleepMs(100);
    std::uint16_t port = static_cast<std::uint16_t>(((at.portNbo & 0xFF) << 8) | (at.portNbo >> 8));
    MctpClient client;
    MctpClientConfig c = ConfigFor(addr, port);
    ASSERT_EQ(0, client.Init(&c));
    SimpleCall call;
    testing::internal::CaptureStdout();
    std::uint32_t start = plat::TickMs();
    // A connect that runs out of time returns the same -1 as a refused one; only the elapsed time,
    // about ten seconds, tells them apart.
    EXPECT_EQ(-1, call.Run(client));
    std::uint32_t elapsed = plat::TickMs() - start;
    testing::internal::GetCapturedStdout();
    EXPECT_GE(elapsed, 9900u);
    EXPECT_LT(elapsed, 14000u);
    client.Deinit();
    // The fillers stay open until now, because they are what keeps the queue full.
    for (plat::SocketHandle s : fillers) plat::CloseSocket(s);
    plat::CloseSocket(listener);
}

TEST(SocketChannel, SendAndGetSocketCodes) {
    SocketChannel ch;
    // Given no socket, Open makes one of its own, and without a limit both wait fields are zero.
    EXPECT_EQ(0, ch.Open(plat::kInvalidSocket, nullptr));
    EXPECT_NE(plat::kInvalidSocket, ch.socket);
    EXPECT_EQ(0, ch.waitSeconds);
    EXPECT_EQ(0, ch.waitMicroseconds);
    // A length of zero is refused, but -1 is accepted and returns 0.
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, ch.Send("x", 0, nullptr, 0));
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, ch.Send(nullptr, 1, nullptr, 0));
    EXPECT_EQ(0, ch.Send("x", -1, nullptr, 0));
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, ch.GetSocket(nullptr));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, out.find("<dvr/modules/osadpt/zu_csocket.cpp>("));
    EXPECT_NE(std::string::npos, out.find(")[0x80000005]\n"));
    EXPECT_EQ(0, ch.Close());

    SocketChannel none;
    WaitLimit limit{5, 0};
    // Open takes a given handle as it is, without checking that it is a real socket, so any number
    // serves here.
    none.Open(12345678, &limit);
    EXPECT_EQ(12345678, none.socket);
    EXPECT_EQ(5, none.waitSeconds);
    SocketChannel closed;
    // A channel that was never opened refuses to send, even with good arguments.
    EXPECT_EQ(ERR_MCTP_INVALID_ARG, closed.Send("x", 1, nullptr, 0));
}

TEST(SocketChannel, SendTimesOutWhenThePeerNeverReads) {
    // A connection left in the listener's queue: nobody ever reads it.
    std::uint32_t addr = 0;
    plat::ParseIPv4(sim::PickLoopbackAddress(0).c_str(), &addr);
    plat::SocketHandle listener = plat::TcpSocket();
    ASSERT_EQ(0, plat::BindAddr(listener, plat::MakeAddr(addr, 0)));
    ASSERT_EQ(0, plat::Listen(listener, 4));
    plat::SockAddrV4 at{};
    plat::LocalAddr(listener, &at);
    SocketChannel ch;
    // 300000 microseconds, so the blocked send gives up after 0.3 seconds.
    WaitLimit limit{0, 300000};
    ch.Open(plat::kInvalidSocket, &limit);
    // Succeeds although nobody calls accept: the system completes the connection while it waits in
    // the queue.
    ASSERT_EQ(0, ch.Connect(&at, sizeof at));
    std::vector<unsigned char> block(1024, 'z');
    std::int32_t r = 0;
    // Sends succeed until the system's buffers on both sides are full; the next one then times
    // out. The count caps the attempt at 100000 blocks of 1 KiB, about 100 MB, so the loop ends
    // even if that never happens.
    for (int i = 0; i < 100000 && r == 0; ++i) r = ch.Send(block.data(), 1024, nullptr, 0);
    EXPECT_EQ(ERR_SOCK_SEND_TIMEOUT, r);
    ch.Close();
    plat::CloseSocket(listener);
}

}  // namespace
