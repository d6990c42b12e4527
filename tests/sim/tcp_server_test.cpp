// The simulators' connection server: a connection that ends gives back its
// thread while the others go on being served, without waiting for another
// connection to arrive, and Stop ends and joins the rest.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/net.h"
#include "sim/server/loopback.h"
#include "sim/server/tcp_server.h"
#include "support/recorder_fixture.h"

namespace {

// A client socket connected to the server, closed with the object.
struct Client {
    plat::SocketHandle s = plat::kInvalidSocket;
    explicit Client(const sim::TcpServer& server) {
        std::uint32_t addr = 0;
        plat::ParseIPv4(server.Address().c_str(), &addr);
        s = plat::TcpSocket();
        if (plat::Connect(s, plat::MakeAddr(addr, server.Port())) != 0) Close();
    }
    ~Client() { Close(); }
    void Close() {
        if (s != plat::kInvalidSocket) plat::CloseSocket(s);
        s = plat::kInvalidSocket;
    }
    // Sends one byte and reads back the server's echo of it.
    bool Echoes(unsigned char b) {
        unsigned char back = 0;
        return plat::Send(s, &b, 1) == 1 && plat::WaitReadyMs(s, 10000, plat::WaitMode::Read) == 1 &&
               plat::Recv(s, &back, 1) == 1 && back == b;
    }
};

TEST(TcpServer, EndedConnectionsAreJoinedWhileOthersAreServed) {
    sim::TcpServer server;
    // Echoes each byte until the client closes.
    ASSERT_TRUE(server.Start(sim::PickLoopbackAddress(0), 0, [](sim::Connection& c) {
        unsigned char b;
        while (c.ReadExact(&b, 1) && c.WriteAll(&b, 1)) {
        }
    }));
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Client>(server));
        ASSERT_NE(clients.back()->s, plat::kInvalidSocket);
        ASSERT_TRUE(clients.back()->Echoes(static_cast<unsigned char>(i)));
    }
    EXPECT_EQ(server.Held(), 8u);

    // Every other one ends; no connection follows them.
    for (int i = 0; i < 8; i += 2) clients[i]->Close();
    EXPECT_TRUE(test::WaitUntil([&] { return server.Finished() == 4; }));
    EXPECT_TRUE(test::WaitUntil([&] { return server.Held() == 4; }));
    for (int i = 1; i < 8; i += 2) EXPECT_TRUE(clients[i]->Echoes(static_cast<unsigned char>(100 + i)));

    // Joined ones leave no trace on the next connection.
    Client late(server);
    ASSERT_TRUE(late.Echoes(7));
    EXPECT_EQ(server.Accepted(), 9);
    EXPECT_EQ(server.Held(), 5u);

    // Stop ends the ones still served, with their clients still open.
    server.Stop();
    EXPECT_EQ(server.Held(), 0u);
    EXPECT_EQ(server.Finished(), 9);
}

}  // namespace
