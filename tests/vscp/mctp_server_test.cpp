// The simulator's own reading of requests and writing of replies, checked
// over a plain socket so that it stands apart from the library's codec.
#include <gtest/gtest.h>

#include <string>

#include "platform/net.h"
#include "sim/server/mctp_server.h"

namespace {

// Sends hand-written request bytes to an in-process server and compares its whole reply byte for
// byte. Each test starts a server, sets up its answer before the exchange, and lets Exchange
// connect, send and collect bytes until the connection ends. The first test then also inspects the
// request as the server recorded it.
sim::Bytes B(const std::string& s) { return sim::Bytes(s.begin(), s.end()); }

// Sends bytes to the server and reads until it closes.
sim::Bytes Exchange(const sim::MctpServer& server, const sim::Bytes& request) {
    plat::SocketHandle s = plat::TcpSocket();
    EXPECT_EQ(0, plat::Connect(s, plat::MakeAddr(server.AddressNbo(), server.Port())));
    EXPECT_EQ(static_cast<long>(request.size()), plat::Send(s, request.data(), request.size()));
    sim::Bytes got;
    unsigned char buf[512];
    for (;;) {
        // Ten seconds of silence end the loop just as a close does, so a server that stalls gives
        // a short reply and a failed comparison, not a hung test.
        if (plat::WaitReadyMs(s, 10000, plat::WaitMode::Read) != 1) break;
        long n = plat::Recv(s, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    plat::CloseSocket(s);
    return got;
}

TEST(MctpServer, ReadsRequestAndAnswersScriptedReply) {
    sim::MctpServer server;
    ASSERT_TRUE(server.Start(0));
    server.Enqueue(sim::MctpReply::Ok(5, {B("ab")}));
    // The first segment's data is itself a blank line and the second is empty, so a reader that
    // split the body by searching for blank lines would go wrong; the lengths have to decide.
    sim::Bytes body = sim::MakeHdpBody({B("\r\n\r\n"), B("")});
    std::string head = "REMOTE ZU_SRDK_DEV_SaveFlash MCTP/1.0\r\nCSeq: 7\r\nContent-Length:" +
                       std::to_string(body.size()) + "\r\n\r\n";
    sim::Bytes request = B(head);
    request.insert(request.end(), body.begin(), body.end());

    sim::Bytes reply = Exchange(server, request);
    // Three header lines of 15 bytes, a blank line of 2 and 2 bytes of data give a Content-Length
    // of 49.
    std::string expectBody = "Segment-Num:1\r\nSegment-Seq:1\r\nData-Length:2\r\n\r\nab";
    EXPECT_EQ("MCTP/1.0 200 OK\r\nReturn-Code:5\r\nAddedData-Length:0\r\nContent-Length:" +
                  std::to_string(expectBody.size()) + "\r\n\r\n" + expectBody,
              std::string(reply.begin(), reply.end()));

    ASSERT_EQ(1u, server.RequestCount());
    sim::MctpRequest r = server.Requests()[0];
    EXPECT_EQ("REMOTE", r.method);
    EXPECT_EQ("ZU_SRDK_DEV_SaveFlash", r.target);
    EXPECT_EQ("MCTP/1.0", r.version);
    EXPECT_EQ("7", r.Header("CSeq"));
    EXPECT_TRUE(r.bodyIsHdp);
    ASSERT_EQ(2u, r.segments.size());
    EXPECT_EQ(B("\r\n\r\n"), r.segments[0].data);
    EXPECT_TRUE(r.segments[1].data.empty());
    EXPECT_EQ(request, r.Raw());
}

TEST(MctpServer, HandlerAnswersWhenNothingIsScripted) {
    sim::MctpServer server;
    ASSERT_TRUE(server.Start(0));
    server.SetHandler([](const sim::MctpRequest& r) { return sim::MctpReply::Status(404, r.target); });
    sim::Bytes reply = Exchange(server, B("REMOTE Nope MCTP/1.0\r\n\r\n"));
    EXPECT_EQ("MCTP/1.0 404 Nope\r\nContent-Length:0\r\n\r\n", std::string(reply.begin(), reply.end()));
}

}  // namespace
