// The transfer layer on a real loopback stream: whole messages however the
// peer cuts them, and the holding buffer between steps and messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/transfer/zu_socket.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"
#include "vscp/vscp_support.h"

using namespace zu::vscp;
using test::B;
using test::Bytes;
using test::S;
using test::operator+;

namespace {

// Checks how the transfer layer rebuilds header and body from a TCP stream, and how it keeps its
// registry of sockets. Most stream tests build a Receiver, which connects to a scripted peer,
// registers the socket with a holding buffer, and turns each receive into a Message that owns its
// data. Bytes read beyond a header wait in the holding buffer, so a second Receive on the same
// socket continues where the first stopped. The registry tests use made-up handle numbers and need
// no connection, and the last test calls the exact-length receive directly.
const std::string kHead = "MCTP/1.0 200 OK\r\nReturn-Code:0\r\nContent-Length:12\r\n\r\n";
const Bytes kBody = B("0123456789ab");

// One registered connection to a peer that writes the chunks.
struct Receiver {
    // Must stay declared before s: members are initialised in declaration order, and s comes from
    // peer.Connect().
    test::StreamPeer peer;
    plat::SocketHandle s;
    WaitLimit limit{5, 0};
    explicit Receiver(std::vector<Bytes> chunks, bool holdOpen = false)
        : peer(std::move(chunks), holdOpen), s(peer.Connect()) {
        EXPECT_NE(plat::kInvalidSocket, s);
        // The 1024 bytes of holding buffer are what the body sizes below play against: 900 fits
        // beside its header, 3376 does not.
        EXPECT_EQ(0, ZU_VSCP_Transfer_AddSocket(s, 1024));
    }
    ~Receiver() {
        // The entry goes before the socket is closed, because the system may hand the same handle
        // number out again after the close.
        ZU_VSCP_Transfer_DelSocket(s);
        plat::CloseSocket(s);
    }
    struct Message {
        std::int32_t result;
        std::string header;
        Bytes body;
        bool bodyNone;
    };
    Message Receive() {
        // The outputs start as non-null pointers and a length of -1, so the failure checks below
        // prove that the call itself cleared all three.
        char* head = reinterpret_cast<char*>(1);
        unsigned char* body = reinterpret_cast<unsigned char*>(1);
        std::int32_t length = -1;
        Message m;
        m.result = ZU_VSCP_Transfer_Receive(s, &limit, &head, &body, &length, nullptr);
        // Noted apart from the contents, since an empty vector alone could not tell a null body
        // from one of zero length.
        m.bodyNone = body == nullptr;
        if (m.result != 0) {
            EXPECT_EQ(nullptr, head);
            EXPECT_EQ(nullptr, body);
            EXPECT_EQ(0, length);
        }
        if (head) m.header = head;
        if (body) {
            m.body.assign(body, body + length);
            // The body is followed by a zero byte that its length does not count, so the
            // allocation must have room for length + 1.
            EXPECT_EQ(0, body[length]);
        }
        // Both buffers belong to the caller and are released with free, which accepts the null
        // pointers of a failed call.
        std::free(head);
        std::free(body);
        return m;
    }
};

std::vector<Bytes> OneBytePerChunk(const Bytes& all) {
    std::vector<Bytes> v;
    for (unsigned char c : all) v.push_back(Bytes{c});
    return v;
}

TEST(Transfer, HeaderOneBytePerReadEndsAfterItsBlankLine) {
    // The 53 header bytes and 12 body bytes go out as 65 chunks about 30 ms apart, roughly two
    // seconds in all, which fits the five-second limit.
    Receiver r(OneBytePerChunk(B(kHead) + kBody));
    Receiver::Message m = r.Receive();
    ASSERT_EQ(0, m.result);
    EXPECT_EQ(kHead, m.header);
    EXPECT_EQ(kBody, m.body);
}

TEST(Transfer, BlankLineSplitBetweenReadsIsFound) {
    // The cuts leave the last 1, 2 or 3 bytes of CR LF CR LF for the second chunk, so the search
    // for the blank line has to look back across the join.
    for (std::size_t cut : {kHead.size() - 1, kHead.size() - 2, kHead.size() - 3}) {
        Bytes all = B(kHead) + kBody;
        Receiver r({Bytes(all.begin(), all.begin() + static_cast<long>(cut)),
                    Bytes(all.begin() + static_cast<long>(cut), all.end())});
        Receiver::Message m = r.Receive();
        ASSERT_EQ(0, m.result) << cut;
        EXPECT_EQ(kHead, m.header);
        EXPECT_EQ(kBody, m.body);
    }
}

TEST(Transfer, HeaderWithWholeBodyInOneReadLeavesNothingHeld) {
    Bytes body = test::Pattern(900);
    Receiver r({B("MCTP/1.0 200 OK\r\nContent-Length:900\r\n\r\n") + body}, true);
    Receiver::Message m = r.Receive();
    ASSERT_EQ(0, m.result);
    EXPECT_EQ(body, m.body);
    // The peer keeps the connection open, so the message must have been completed by its length
    // and not by a close.
    EXPECT_EQ(0, ZU_VSCP_Transfer_HeldBytes(r.s));
}

// However the peer's writes are cut, the header reads never bring more than
// the holding buffer keeps.
TEST(Transfer, ABodyLongerThanTheHoldingBufferInTheHeadersWriteIsReadWhole) {
    Bytes body = test::Pattern(3376);
    Receiver r({B("MCTP/1.0 200 OK\r\nContent-Length:3376\r\n\r\n") + body}, true);
    Receiver::Message m = r.Receive();
    ASSERT_EQ(0, m.result);
    EXPECT_EQ(body, m.body);
    // Zero here shows that the part of the body caught with the header was handed over and not
    // left for the next message.
    EXPECT_EQ(0, ZU_VSCP_Transfer_HeldBytes(r.s));
}

TEST(Transfer, LargeBodyInLaterReadsIsReadInPlace) {
    Bytes body = test::Pattern(5000);
    Receiver r({B("MCTP/1.0 200 OK\r\nContent-Length:5000\r\n\r\n"), body});
    Receiver::Message m = r.Receive();
    ASSERT_EQ(0, m.result);
    EXPECT_EQ(body, m.body);
}

TEST(Transfer, BodyOfSeveralMegabytesArrivesWhole) {
    // 3 << 20 is 3145728, the number written in the header below; the two must change together.
    Bytes body = test::Pattern(3u << 20, 3);
    Receiver r({B("MCTP/1.0 200 OK\r\nContent-Length:3145728\r\n\r\n"), body});
    Receiver::Message m = r.Receive();
    ASSERT_EQ(0, m.result);
    EXPECT_TRUE(body == m.body);
}

TEST(Transfer, ContentLengthThePeerNeverSendsCostsNothingAndFails) {
    // The first value is the largest 32-bit signed number, where adding one for the closing zero
    // byte would overflow; the second does not fit 32 bits at all. The peer sends five bytes and
    // closes, so both must end as a failed receive.
    for (const char* length : {"2147483647", "99999999999999"}) {
        Receiver r({B(std::string("MCTP/1.0 200 OK\r\nContent-Length:") + length + "\r\n\r\nshort")});
        EXPECT_EQ(ERR_VSCP_RECV_FAILED, r.Receive().result) << length;
    }
}

TEST(Transfer, NoContentLengthGivesNoBodyAndKeepsTheBytes) {
    Receiver r({B("MCTP/1.0 200 OK\r\n\r\nstray")}, true);
    Receiver::Message m = r.Receive();
    ASSERT_EQ(0, m.result);
    EXPECT_TRUE(m.bodyNone);
    // Without a length the five bytes of "stray" cannot be assigned to this message, so they stay
    // held for the next one.
    EXPECT_EQ(5, ZU_VSCP_Transfer_HeldBytes(r.s));
}

TEST(Transfer, HeldBytesServeTheNextMessageFirst) {
    // Two whole messages in one write, then the peer closes: the second
    // comes from the holding buffer alone.
    Bytes second = B("MCTP/1.0 404 No\r\nContent-Length:3\r\n\r\nxyz");
    Receiver r({B(kHead) + kBody + second});
    Receiver::Message a = r.Receive();
    ASSERT_EQ(0, a.result);
    EXPECT_EQ(kBody, a.body);
    Receiver::Message b = r.Receive();
    ASSERT_EQ(0, b.result);
    EXPECT_EQ("MCTP/1.0 404 No\r\nContent-Length:3\r\n\r\n", b.header);
    EXPECT_EQ(B("xyz"), b.body);
    EXPECT_EQ(0, ZU_VSCP_Transfer_HeldBytes(r.s));
}

TEST(Transfer, ContentLengthForms) {
    struct Case {
        const char* header;
        std::size_t length;
    } cases[] = {
        {"MCTP/1.0 200 OK\r\nContent-Length:  12\r\n\r\n", 12},
        {"MCTP/1.0 200 OK\r\nContent-Length:0\r\n\r\n", 0},
        {"MCTP/1.0 200 OK\r\nContent-Length:-4\r\n\r\n", 0},
        {"MCTP/1.0 200 OK\r\nX-Content-Length-Note:5\r\n\r\n", 5},
        {"MCTP/1.0 200 OK\r\nContent-Length\r\n\r\n", 0},
    };
    // Twelve body bytes follow each header, and the length read from it decides how many are
    // taken. A negative value or a missing colon gives no body, spaces before the number are
    // skipped, and the name also matches inside a longer one, as X-Content-Length-Note shows with
    // 5.
    for (const Case& c : cases) {
        Receiver r({B(c.header) + kBody}, true);
        Receiver::Message m = r.Receive();
        ASSERT_EQ(0, m.result) << c.header;
        EXPECT_EQ(c.length, m.body.size()) << c.header;
        EXPECT_EQ(c.length == 0, m.bodyNone) << c.header;
    }
}

TEST(Transfer, HeaderOf2048BytesWithoutBlankLineIsTooLong) {
    // The peer stays open after 2048 bytes, so the error comes from the header's size and not from
    // a close or a missing byte.
    Receiver r({Bytes(2048, 'h')}, true);
    EXPECT_EQ(static_cast<std::int32_t>(0xA1528104u), r.Receive().result);
}

TEST(Transfer, CloseInTheMiddleOfTheBodyFails) {
    Receiver r({B("MCTP/1.0 200 OK\r\nContent-Length:50\r\n\r\n0123456789")});
    EXPECT_EQ(ERR_VSCP_RECV_FAILED, r.Receive().result);
}

TEST(Transfer, SilentPeerRunsOutTheWait) {
    Receiver r({B("MCTP/1.0 200")}, true);
    // The shorter limit replaces the default before the receive; with the peer holding the
    // connection open, the wait is what ends the call.
    r.limit = {0, 200000};
    EXPECT_EQ(ERR_VSCP_RECV_TIMEOUT, r.Receive().result);
}

TEST(Transfer, RegistryCodes) {
    char* head;
    unsigned char* body;
    std::int32_t length;
    EXPECT_EQ(ERR_VSCP_SOCKET_UNKNOWN, ZU_VSCP_Transfer_Receive(777001, nullptr, &head, &body, &length, nullptr));
    // The handle is as unknown as in the call above, yet the answer differs: null outputs are
    // refused before the registry is searched.
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Transfer_Receive(777001, nullptr, nullptr, &body, &length, nullptr));
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Transfer_AddSocket(plat::kInvalidSocket, 1024));
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Transfer_AddSocket(777001, 0));
    // The registry accepts a number that is no open socket, which lets these tests cover
    // registration without a network.
    EXPECT_EQ(0, ZU_VSCP_Transfer_AddSocket(777001, 16));
    EXPECT_EQ(ERR_VSCP_SOCKET_EXISTS, ZU_VSCP_Transfer_AddSocket(777001, 16));
    EXPECT_EQ(0, ZU_VSCP_Transfer_DelSocket(777001));
    EXPECT_EQ(ERR_VSCP_SOCKET_UNKNOWN, ZU_VSCP_Transfer_DelSocket(777001));
}

TEST(Transfer, RegistryServesManyThreadsWhileClientsComeAndGo) {
    // Each thread plays a device: init, many calls' registrations, deinit,
    // in an order of its own.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 20; ++round) {
                // Init and Deinit of the eight threads overlap freely. If one thread's Deinit
                // dropped another's entry, that thread's DelSocket would report an unknown socket
                // and be counted.
                ZU_VSCP_Transfer_Init();
                for (int i = 0; i < 50; ++i) {
                    // Each thread has its own range of handles, for example 802003 for t = 2 and i
                    // = 3, so a failure cannot come from two threads using the same number.
                    plat::SocketHandle s = 800000 + t * 1000 + i;
                    if (ZU_VSCP_Transfer_AddSocket(s, 1024) != 0) ++failures;
                    if (ZU_VSCP_Transfer_HeldBytes(s) != 0) ++failures;
                    if (ZU_VSCP_Transfer_DelSocket(s) != 0) ++failures;
                }
                ZU_VSCP_Transfer_Deinit();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
}

TEST(Transfer, RegistrationInTheCallersStorageSharesTheRegistry) {
    // The registry works with this entry and buffer in place, so both must outlive the
    // registration, and DelSocket has to come before they leave scope.
    TransferBuffer entry{};
    unsigned char hold[16];
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Transfer_AddSocketIn(777002, nullptr, hold, sizeof hold));
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Transfer_AddSocketIn(777002, &entry, hold, 0));
    EXPECT_EQ(0, ZU_VSCP_Transfer_AddSocketIn(777002, &entry, hold, sizeof hold));
    EXPECT_EQ(ERR_VSCP_SOCKET_EXISTS, ZU_VSCP_Transfer_AddSocket(777002, 16));
    EXPECT_EQ(0, ZU_VSCP_Transfer_HeldBytes(777002));
    EXPECT_EQ(0, ZU_VSCP_Transfer_DelSocket(777002));  // not freed: the sanitizers see a free of this frame
    EXPECT_EQ(ERR_VSCP_SOCKET_UNKNOWN, ZU_VSCP_Transfer_DelSocket(777002));

    // Both kinds at once from many threads, as concurrent calls register.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                plat::SocketHandle s = 900000 + t * 1000 + i;
                TransferBuffer mine{};
                unsigned char room[64];
                // The parity of i + t alternates the two kinds within a thread and starts odd and
                // even threads on opposite ones, so both kinds meet in the registry.
                const std::int32_t r = (i + t) % 2 ? ZU_VSCP_Transfer_AddSocketIn(s, &mine, room, sizeof room)
                                                   : ZU_VSCP_Transfer_AddSocket(s, sizeof room);
                if (r != 0 || ZU_VSCP_Transfer_HeldBytes(s) != 0 || ZU_VSCP_Transfer_DelSocket(s) != 0) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
}

// The exact-length receive beneath the body phase.
TEST(SocketRecv, ReadsExactlyOrSaysWhy) {
    unsigned char buf[16];
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_SOCKET_Recv(plat::kInvalidSocket, nullptr, buf, 4, nullptr));
    // A request for zero bytes succeeds before the socket is touched: this handle was never opened
    // here.
    EXPECT_EQ(0, ZU_SOCKET_Recv(plat::kInvalidSocket + 1000, nullptr, buf, 0, nullptr));
    {
        test::StreamPeer peer({test::Pattern(10)});
        plat::SocketHandle s = peer.Connect();
        WaitLimit limit{5, 0};
        plat::SockAddrV4 from;
        // Twelve bytes are asked for but the peer closes after ten. The call fails, and the ten
        // that arrived are still in the buffer.
        EXPECT_EQ(ERR_VSCP_RECV_FAILED, ZU_SOCKET_Recv(s, &limit, buf, 12, &from));
        EXPECT_EQ(0, std::memcmp(test::Pattern(10).data(), buf, 10));
        plat::CloseSocket(s);
    }
    {
        test::StreamPeer peer({B("ab"), B("c")}, true);
        plat::SocketHandle s = peer.Connect();
        // The three bytes come in two writes, so one call has to gather several reads; it does so
        // here without a wait limit.
        EXPECT_EQ(0, ZU_SOCKET_Recv(s, nullptr, buf, 3, nullptr));
        EXPECT_EQ("abc", std::string(reinterpret_cast<char*>(buf), 3));
        WaitLimit brief{0, 100000};
        EXPECT_EQ(ERR_VSCP_RECV_TIMEOUT, ZU_SOCKET_Recv(s, &brief, buf, 1, nullptr));
        plat::CloseSocket(s);
    }
}

}  // namespace
